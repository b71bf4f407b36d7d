/*
 * Drives Triggers through its public calls over fake key, pointer, screen and touchpad services,
 * and checks the calls the services receive, the issues published and the signals sent. Most tests
 * build a Rig on a ManualClock, so that retries and the corner poll run when the test advances the
 * clock. The fakes are owned by the Triggers, and the Rig keeps plain pointers to them for setting
 * answers and reading logs. Answers have to be set before the install, retry or clock step that
 * asks for them. One test swaps in the evdev touchpad service over fixture devices, and another
 * builds a Triggers on its default services.
 */
#include "shell/Triggers.h"

#include "EventLoop.h"
#include "FakeHotKeys.h"
#include "FakeMultitouch.h"
#include "FakePointer.h"
#include "support/ModelPrinting.h"

#include "PinchFrames.h"

#include "platform/ManualClock.h"
#include "platform/MultitouchEvdev.h"
#include "platform/X11HotKeys.h"
#include "shell/PinchRecognizer.h"
#include "shell/TriggerStatusAdapter.h"

#include "support/EvdevFixture.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace tessera;
using tessera::test::FakeHotKeys;
using tessera::test::FakeMultitouch;
using tessera::test::FakePointer;
using tessera::test::FakeScreenFrames;

namespace {

using Status = HotKeys::Status;
using Chord = FakeHotKeys::Chord;

// The one refusal that makes Triggers look at the symbolic hot keys; other codes become a plain
// registration issue.
constexpr Status kTaken = HotKeys::kEventHotKeyExistsErr;
// Key code, then modifiers, in the order the fake logs them: this chord appears as "register 49
// 6144 id 1".
const Chord kSpaceChord{49, 6144};
const Chord kF4Chord{118, 0};
// The same chord as kF4Chord, so with the F4 preference on as well, two preferences ask for one
// chord.
const Shortcut kF4Shortcut{118, 0, "F4"};

// The pinch and corner fields keep their defaults; tests that need them set them on the result.
Preferences preferences(bool hotkey, const Shortcut& shortcut, bool f4)
{
    Preferences made;
    made.hotkey = hotkey;
    made.shortcut = shortcut;
    made.f4 = f4;
    return made;
}

// A Triggers over fake services, with its change signals counted.
struct Rig {
    // The default provider returns an empty list, which is a table that can be read and holds no
    // shortcut; a taken chord then counts as occupied. That differs from a provider returning
    // nothing.
    explicit Rig(Clock& clock, Triggers::SymbolicHotKeyProvider symbolic = [] { return QList<QVariantMap>{}; },
                 std::unique_ptr<Multitouch> otherMultitouch = nullptr)
    {
        // The plain pointer is taken before the move below, because afterwards the unique_ptr here
        // is empty.
        auto fake = std::make_unique<FakeHotKeys>();
        hotKeys = fake.get();
        hotKeys->clock = &clock;
        auto fakeMultitouch = std::make_unique<FakeMultitouch>();
        // Decided before otherMultitouch is moved from. When another service is given, the fake
        // made here dies at the end of the constructor, so a pointer to it would dangle.
        multitouch = otherMultitouch ? nullptr : fakeMultitouch.get();
        triggers = std::make_unique<Triggers>(
            std::move(fake), clock, std::move(symbolic), pointer, screens,
            otherMultitouch ? std::move(otherMultitouch) : std::unique_ptr<Multitouch>(std::move(fakeMultitouch)));
        // Connected after construction, so the counters start with what the test itself causes.
        // The lambdas hold this Rig's address, so a Rig must stay where it was built.
        QObject::connect(triggers.get(), &Triggers::shortcutIssueChanged, [this] { ++shortcutSignals; });
        QObject::connect(triggers.get(), &Triggers::f4IssueChanged, [this] { ++f4Signals; });
        QObject::connect(triggers.get(), &Triggers::pinchOKChanged, [this] { ++pinchSignals; });
    }

    // Owned by triggers: the pointer is dead once triggers is reset.
    FakeHotKeys* hotKeys;
    FakePointer pointer;
    FakeScreenFrames screens;
    // Null when the rig was given another service.
    FakeMultitouch* multitouch;
    // Declared after pointer and screens, which it uses by reference, so that it is destroyed
    // before them.
    std::unique_ptr<Triggers> triggers;
    int shortcutSignals = 0;
    int f4Signals = 0;
    int pinchSignals = 0;
};

enum class Action { install, stop, retry };

// One call on the Triggers, with the answers the fake gives during it and what must hold
// afterwards. The defaults expect silence: no service call, no issue and no signal, so a step
// names just what differs. Signal counts are for this step alone.
struct Step {
    Action action = Action::install;
    Preferences preferences = {};
    QMap<Chord, Status> refused = {};
    Status handlerStatus = HotKeys::kNoErr;
    QStringList calls = {};
    std::optional<HotKeyIssue> shortcutIssue = {};
    std::optional<HotKeyIssue> f4Issue = {};
    int shortcutSignals = 0;
    int f4Signals = 0;
};

// The steps run in order on one Rig, so each begins with the registrations, issues and timers the
// step before it left.
struct Scenario {
    const char* name;
    QList<Step> steps;
};

const Preferences kStandard = preferences(true, Shortcut::standard(), false);
const Preferences kStandardAndF4 = preferences(true, Shortcut::standard(), true);
// "install" is the event handler, which goes in before the first key. Later installs expect no
// second "install" unless the handler failed or a stop removed it.
const QStringList kFirstInstall{"install", "register 49 6144 id 1"};
const QStringList kFirstInstallWithF4{"install", "register 49 6144 id 1", "register 118 0 id 2"};

// An install is compared with what is already held. With F4 refused and the shortcut held as id 1,
// the same preferences again give just "register 118 0 id 2"; once both are held, they give no
// call.
TEST(Triggers, InstallMakesOnlyTheCallsThatTheChangeNeeds)
{
    // Order matters in the expected calls. When the shortcut becomes F4, chord 118 0 is still held
    // as id 2, so both ids are released before it is registered as id 1. After a stop the F4 issue
    // stays visible, yet a retry makes no call, because no preferences are applied any more.
    const Scenario scenarios[] = {
        {"the shortcut F4 with F4 on registers id 1 only",
         {{.preferences = preferences(true, kF4Shortcut, true), .calls = {"install", "register 118 0 id 1"}}}},
        {"turning the hot key off releases it, turning it on registers it anew",
         {{.preferences = kStandard, .calls = kFirstInstall},
          {.preferences = preferences(false, Shortcut::standard(), false), .calls = {"unregister id 1"}},
          {.preferences = kStandard, .calls = {"register 49 6144 id 1"}}}},
        {"turning a refused hot key off clears its issue",
         {{.preferences = kStandard, .refused = {{kSpaceChord, kTaken}}, .calls = kFirstInstall,
           .shortcutIssue = HotKeyIssue::occupied(), .shortcutSignals = 1},
          {.preferences = preferences(false, Shortcut::standard(), false), .refused = {{kSpaceChord, kTaken}},
           .shortcutSignals = 1}}},
        {"a new display text alone registers again",
         {{.preferences = kStandard, .calls = kFirstInstall},
          {.preferences = preferences(true, {49, 6144, "Ctrl Alt Space"}, false),
           .calls = {"unregister id 1", "register 49 6144 id 1"}}}},
        {"the same preferences twice make no call and publish nothing",
         {{.preferences = kStandardAndF4, .calls = kFirstInstallWithF4}, {.preferences = kStandardAndF4}}},
        {"a refused F4 is tried again alone, and published only when it changes",
         {{.preferences = kStandardAndF4, .refused = {{kF4Chord, kTaken}}, .calls = kFirstInstallWithF4,
           .f4Issue = HotKeyIssue::occupied(), .f4Signals = 1},
          {.preferences = kStandardAndF4, .refused = {{kF4Chord, kTaken}}, .calls = {"register 118 0 id 2"},
           .f4Issue = HotKeyIssue::occupied()},
          {.preferences = kStandardAndF4, .calls = {"register 118 0 id 2"}, .f4Signals = 1}}},
        {"the shortcut becoming F4 releases both before it takes F4 as id 1",
         {{.preferences = kStandardAndF4, .calls = kFirstInstallWithF4},
          {.preferences = preferences(true, kF4Shortcut, true),
           .calls = {"unregister id 1", "unregister id 2", "register 118 0 id 1"}},
          {.preferences = kStandardAndF4,
           .calls = {"unregister id 1", "register 49 6144 id 1", "register 118 0 id 2"}}}},
        {"F4 with modifiers is not F4",
         {{.preferences = preferences(true, {118, 512, "⇧F4"}, true),
           .calls = {"install", "register 118 512 id 1", "register 118 0 id 2"}}}},
        {"turning F4 off releases it",
         {{.preferences = kStandardAndF4, .calls = kFirstInstallWithF4},
          {.preferences = kStandard, .calls = {"unregister id 2"}}}},
        {"a failed handler fails both keys without a registration and is installed again",
         {{.preferences = kStandardAndF4, .handlerStatus = -9868, .calls = {"install"},
           .shortcutIssue = HotKeyIssue::registration(-9868), .f4Issue = HotKeyIssue::registration(-9868),
           .shortcutSignals = 1, .f4Signals = 1},
          {.preferences = kStandardAndF4, .handlerStatus = -9868, .calls = {"install"},
           .shortcutIssue = HotKeyIssue::registration(-9868), .f4Issue = HotKeyIssue::registration(-9868)},
          {.preferences = kStandardAndF4, .calls = kFirstInstallWithF4, .shortcutSignals = 1, .f4Signals = 1}}},
        {"any other refusal is a registration issue",
         {{.preferences = kStandard, .refused = {{kSpaceChord, -50}}, .calls = kFirstInstall,
           .shortcutIssue = HotKeyIssue::registration(-50), .shortcutSignals = 1}}},
        {"stop releases everything and keeps the issues; the next install starts afresh",
         {{.preferences = kStandardAndF4, .refused = {{kF4Chord, kTaken}}, .calls = kFirstInstallWithF4,
           .f4Issue = HotKeyIssue::occupied(), .f4Signals = 1},
          {.action = Action::stop, .calls = {"unregister id 1", "remove"}, .f4Issue = HotKeyIssue::occupied()},
          {.action = Action::retry, .f4Issue = HotKeyIssue::occupied()},
          {.preferences = kStandardAndF4, .calls = kFirstInstallWithF4, .f4Signals = 1}}},
        {"retry installs the applied preferences only while an issue remains",
         {{.action = Action::retry},
          {.preferences = kStandard, .refused = {{kSpaceChord, kTaken}}, .calls = kFirstInstall,
           .shortcutIssue = HotKeyIssue::occupied(), .shortcutSignals = 1},
          {.action = Action::retry, .refused = {{kSpaceChord, kTaken}}, .calls = {"register 49 6144 id 1"},
           .shortcutIssue = HotKeyIssue::occupied()},
          {.action = Action::retry, .calls = {"register 49 6144 id 1"}, .shortcutSignals = 1},
          {.action = Action::retry}}},
    };
    for (const Scenario& scenario : scenarios) {
        ManualClock clock;
        Rig rig(clock);
        int index = 0;
        for (const Step& step : scenario.steps) {
            // The index goes up here, inside the message, so steps are numbered from 1 in a
            // failure report.
            SCOPED_TRACE(testing::Message() << scenario.name << ", step " << ++index);
            // The answers are set anew for each step and before its call; a refusal lasts over
            // several steps only where they repeat it.
            rig.hotKeys->refused = step.refused;
            rig.hotKeys->handlerStatus = step.handlerStatus;
            // Cleared before the call, so the counts below belong to this step. A refusal that
            // stays the same is expected to count 0.
            rig.shortcutSignals = rig.f4Signals = 0;
            switch (step.action) {
            case Action::install: rig.triggers->install(step.preferences); break;
            case Action::stop: rig.triggers->stop(); break;
            case Action::retry: rig.triggers->retry(); break;
            }
            // Taking the calls also empties the log, which lets the next step compare its own
            // calls alone.
            EXPECT_EQ(rig.hotKeys->takeCalls(), step.calls);
            EXPECT_EQ(rig.triggers->shortcutIssue(), step.shortcutIssue);
            EXPECT_EQ(rig.triggers->f4Issue(), step.f4Issue);
            EXPECT_EQ(rig.shortcutSignals, step.shortcutSignals);
            EXPECT_EQ(rig.f4Signals, step.f4Signals);
            // The preferences count as applied even when a key was refused; they are what a later
            // retry installs again.
            if (step.action == Action::install) {
                EXPECT_EQ(rig.triggers->applied(), step.preferences);
            }
            // With nothing applied, a retry after the stop has nothing to install.
            if (step.action == Action::stop) {
                EXPECT_FALSE(rig.triggers->applied());
            }
        }
    }
}

// The service reports a taken chord with one code, whoever holds it. The table of system shortcuts
// decides the issue: an enabled entry for the chord means system, a readable table without one
// means occupied, and an unreadable table leaves the bare code.
TEST(Triggers, ATakenChordIsToldApartWithTheSymbolicHotKeys)
{
    // Code and modifiers match kSpaceChord, so the enabled flag alone separates the system case
    // from the disabled one.
    const QVariantMap system{{"kHISymbolicHotKeyEnabled", true},
                             {"kHISymbolicHotKeyCode", 49},
                             {"kHISymbolicHotKeyModifiers", 6144}};
    QVariantMap disabled = system;
    disabled["kHISymbolicHotKeyEnabled"] = false;
    const struct Case {
        const char* name;
        std::optional<QList<QVariantMap>> symbolic;
        HotKeyIssue expected;
        bool hint;
    } cases[] = {
        {"no system shortcut", QList<QVariantMap>{}, HotKeyIssue::occupied(), true},
        {"an enabled system shortcut", QList{system}, HotKeyIssue::system(), false},
        {"a disabled system shortcut", QList{disabled}, HotKeyIssue::occupied(), true},
        {"an unreadable table", std::nullopt, HotKeyIssue::registration(kTaken), false},
    };
    for (const Case& c : cases) {
        ManualClock clock;
        // Counts the readings of the table: one refused registration must read it once, not once
        // for each part of the issue.
        int asked = 0;
        Rig rig(clock, [&] {
            ++asked;
            return c.symbolic;
        });
        rig.hotKeys->refused = {{kSpaceChord, kTaken}};
        rig.triggers->install(kStandard);
        ASSERT_TRUE(rig.triggers->shortcutIssue()) << c.name;
        EXPECT_EQ(*rig.triggers->shortcutIssue(), c.expected) << c.name;
        // Of these outcomes just the occupied chord comes with advice.
        EXPECT_EQ(rig.triggers->shortcutIssue()->recoveryHint(Language::english).has_value(), c.hint) << c.name;
        EXPECT_EQ(asked, 1) << c.name;
        // Observers read the same through the property.
        EXPECT_EQ(rig.triggers->property("shortcutIssue").value<std::optional<HotKeyIssue>>(),
                  rig.triggers->shortcutIssue())
            << c.name;
    }

    // Other refusals do not read the table.
    ManualClock clock;
    // The table here does hold the chord as an enabled shortcut, so a count of 0 shows that the
    // code -50 alone decides.
    int asked = 0;
    Rig rig(clock, [&] {
        ++asked;
        return QList{system};
    });
    rig.hotKeys->refused = {{kSpaceChord, -50}};
    rig.triggers->install(kStandard);
    EXPECT_EQ(rig.triggers->shortcutIssue(), HotKeyIssue::registration(-50));
    EXPECT_EQ(asked, 0);
}

// A registration that returns no error but no reference either cannot be released later, so it is
// treated as failed, with the success code 0 in the issue.
TEST(Triggers, SuccessWithoutAReferenceIsARegistrationIssue)
{
    ManualClock clock;
    Rig rig(clock);
    rig.hotKeys->withoutReference = true;
    rig.triggers->install(kStandard);
    EXPECT_EQ(rig.triggers->shortcutIssue(), HotKeyIssue::registration(0));
    rig.hotKeys->withoutReference = false;
    rig.triggers->install(kStandard);
    // There is no unregister between the two registrations, since the first left nothing to
    // release. The handler was installed the first time and is not installed again.
    EXPECT_EQ(rig.hotKeys->takeCalls(), (QStringList{"install", "register 49 6144 id 1", "register 49 6144 id 1"}));
    EXPECT_FALSE(rig.triggers->shortcutIssue());
}

// The wait doubles after each failed retry up to a cap: 2, 4, 8, 16, then 30 instead of 32. From a
// first failure at 0 the retries fall at 2, 6, 14, 30, 60 and 90.
TEST(Triggers, RetriesBackOffTo30SecondsAndStartAgainAt2AfterASuccess)
{
    ManualClock clock;
    Rig rig(clock);
    rig.hotKeys->refused = {{kSpaceChord, kTaken}};
    rig.triggers->install(kStandard);
    clock.advance(1);
    // An install while a retry is pending leaves it and its interval alone.
    rig.triggers->install(kStandard);
    clock.advance(90);
    // The 1 comes from the second install, not from a retry. The retry at 2 still follows, so that
    // install neither restarted the wait nor lengthened it.
    EXPECT_EQ(rig.hotKeys->registrationTimes, (QList<double>{0, 1, 2, 6, 14, 30, 60, 90}));
    // The clock stands at 91, with the retry for 120 waiting. A second timer here would mean that
    // a failure adds a timer beside the pending one.
    EXPECT_EQ(clock.pendingTimers(), 1);

    // The chord comes free: the next retry (at 120) registers it and no timer is left.
    rig.hotKeys->refused.clear();
    // From 91 to 131, past the retry at 120 and far enough that a further one would have to show
    // up as a pending timer or a later registration.
    clock.advance(40);
    EXPECT_EQ(rig.hotKeys->registrationTimes.last(), 120);
    EXPECT_FALSE(rig.triggers->shortcutIssue());
    EXPECT_EQ(clock.pendingTimers(), 0);

    // The next failure waits 2 s again.
    rig.hotKeys->registrationTimes.clear();
    rig.hotKeys->refused = {{{37, 6144}, kTaken}};
    rig.triggers->install(preferences(true, Shortcut::fallback(), false));
    clock.advance(7);
    // The install at 131 fails, then come waits of 2 and 4 seconds. Had the success not reset the
    // interval, the first retry would come at 161.
    EXPECT_EQ(rig.hotKeys->registrationTimes, (QList<double>{131, 133, 137}));

    // Stop ends the retries; the next install's first retry comes after 2 s.
    rig.triggers->stop();
    EXPECT_EQ(clock.pendingTimers(), 0);
    rig.hotKeys->registrationTimes.clear();
    rig.triggers->install(preferences(true, Shortcut::fallback(), false));
    clock.advance(2);
    // Before the stop the next wait would have been 8 seconds; the retry at 140, 2 seconds after
    // the install at 138, shows that the stop reset it.
    EXPECT_EQ(rig.hotKeys->registrationTimes, (QList<double>{138, 140}));
}

// The handler answers at once and leaves the toggle to the event loop, so a toggle callback does
// not run inside the service's event delivery.
TEST(Triggers, HotKeyEventsToggleLaterAndOnlyWithTheSignature)
{
    ManualClock clock;
    Rig rig(clock);
    int toggles = 0;
    rig.triggers->setToggle([&] { ++toggles; });
    rig.triggers->install(kStandardAndF4);
    // A copy, because the fake and its own handler go away with the Triggers, and the last event
    // below is sent after that.
    const HotKeys::Handler handler = rig.hotKeys->handler;
    ASSERT_TRUE(handler);

    // The id is one in use, so the foreign signature alone makes the handler decline the event.
    // Nothing may be queued either, hence the turn of the event loop that follows.
    EXPECT_EQ(handler({{HotKeys::fourCharCode("ABCD"), 1}, 5}), HotKeys::kEventNotHandledErr);
    QCoreApplication::processEvents();
    EXPECT_EQ(toggles, 0);

    // Both ids toggle, each once, after the handler has returned.
    EXPECT_EQ(handler({{Triggers::kSignature, 2}, 41}), HotKeys::kNoErr);
    EXPECT_EQ(handler({{Triggers::kSignature, 1}, 42}), HotKeys::kNoErr);
    EXPECT_EQ(toggles, 0);
    QCoreApplication::processEvents();
    // Two events give two toggles: queued ones are not merged into one.
    EXPECT_EQ(toggles, 2);
    // The time of the latest event, 42, although the event before it had the other id.
    EXPECT_EQ(rig.triggers->keyTime(), 42u);

    // A toggle still queued when the Triggers goes away does nothing, nor does a late event.
    EXPECT_EQ(handler({{Triggers::kSignature, 1}, 43}), HotKeys::kNoErr);
    // Reset while the toggle of event 43 is still queued; the order is the point of the check.
    rig.triggers.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(toggles, 2);
    // The handler has to notice that its Triggers is gone and decline, without touching it.
    EXPECT_EQ(handler({{Triggers::kSignature, 1}, 44}), HotKeys::kEventNotHandledErr);
}

// The destructor has to do the work of a stop: release keys and handler and end the retry timer.
TEST(Triggers, DestroyingReleasesEverything)
{
    ManualClock clock;
    auto fake = std::make_unique<FakeHotKeys>();
    // F4 refused leaves an issue, and with it a pending retry whose timer the destructor must
    // cancel.
    fake->refused = {{kF4Chord, kTaken}};
    const auto calls = std::make_shared<QStringList>();
    // The fake is destroyed with the Triggers, so its log is kept in a list shared with the test.
    fake->mirror = calls;
    FakePointer pointer;
    FakeScreenFrames screens;
    {
        Triggers triggers(std::move(fake), clock, {}, pointer, screens, std::make_unique<FakeMultitouch>());
        triggers.install(kStandardAndF4);
        EXPECT_EQ(clock.pendingTimers(), 1);
        calls->clear();
    }
    // The key is released before the handler is removed. F4 has no release, as it was refused.
    EXPECT_EQ(*calls, (QStringList{"unregister id 1", "remove"}));
    EXPECT_EQ(clock.pendingTimers(), 0);
}

// Off counts as OK, and 3 to 5 fingers are OK if a pad starts. Going from 4 to 3 releases and
// restarts the pad, yet pinchOK is true before and after, so no signal is sent.
TEST(Triggers, PinchOKIsPublishedOnARealChange)
{
    // Each step starts from the one before. The counts 2 and 6 are refused without asking the
    // service, so their call lists are empty.
    const struct Step {
        qint64 pinch;
        bool padListed;
        bool pinchOK;
        int changes;
        QStringList calls;
    } steps[] = {
        {0, true, true, 0, {}},
        {2, true, false, 1, {}},
        {6, true, false, 0, {}},
        {4, true, true, 1, {"list 4", "register 1", "start 1 mode 0"}},
        // The same count leaves the pad running.
        {4, true, true, 0, {}},
        {3, true, true, 0, {"unregister 1", "stop 1", "list 3", "register 1", "start 1 mode 0"}},
        {5, false, false, 1, {"unregister 1", "stop 1", "list 5"}},
        {0, false, true, 1, {}},
    };
    ManualClock clock;
    Rig rig(clock);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.pinch);
        Preferences made = kStandard;
        made.pinch = step.pinch;
        // Set before the install, which is when the pads are listed. An empty optional stands for
        // a service that cannot be used, not for a list without pads.
        rig.multitouch->devices = step.padListed ? std::optional(QList<Multitouch::Device>{1}) : std::nullopt;
        rig.pinchSignals = 0;
        rig.triggers->install(made);
        EXPECT_EQ(rig.triggers->pinchOK(), step.pinchOK);
        EXPECT_EQ(rig.pinchSignals, step.changes);
        EXPECT_EQ(rig.triggers->property("pinchOK").toBool(), step.pinchOK);
        EXPECT_EQ(rig.multitouch->takeCalls(), step.calls);
    }
}

TEST(Triggers, WithoutAnXServerBothKeysReportTheHandlerFailure)
{
    // Under the xcb platform there would be an X display to connect to, and the failures expected
    // below would not come about.
    ASSERT_NE(QGuiApplication::platformName(), "xcb");
    X11HotKeys hotKeys;
    std::optional<HotKeys::HandlerRef> handler;
    EXPECT_EQ(hotKeys.installEventHandler([](const HotKeys::Event&) { return HotKeys::kNoErr; }, handler), -9868);
    // A failure must leave the reference empty, or a caller could take it for something to
    // release.
    EXPECT_FALSE(handler);
    std::optional<HotKeys::HotKeyRef> ref;
    EXPECT_EQ(hotKeys.registerEventHotKey(49, 6144, {Triggers::kSignature, 1}, ref), -9868);
    EXPECT_FALSE(ref);

    // Built without arguments, so the failure has to travel from the default key service through
    // to the issues.
    Triggers triggers;
    triggers.install(kStandardAndF4);
    EXPECT_EQ(triggers.shortcutIssue(), HotKeyIssue::registration(-9868));
    EXPECT_EQ(triggers.f4Issue(), HotKeyIssue::registration(-9868));
}

}

namespace {

// The pointer's state held for some ticks. Steps are written by position as place, buttons, ticks,
// toggles, and the toggles add up over the scenario instead of starting again at each step.
struct CornerStep {
    // Nothing: no window system tells where the pointer is.
    std::optional<QPoint> at;
    Qt::MouseButtons buttons = Qt::NoButton;
    // Ticks of the poll, 0.1 s each, with the pointer there.
    int ticks = 1;
    // Toggles since the corner was installed.
    int toggles = 0;
};

// Corner 1 is top left, 2 top right, 3 bottom left and 4 bottom right, of whichever screen has the
// pointer in that corner.
struct CornerScenario {
    const char* name;
    qint64 corner;
    QList<QRect> screens;
    QList<CornerStep> steps;
};

// Its last pixel is 1279, 799, but the distance to the right and bottom corners is counted from
// 1280 and 800. So x 1276 is 4 points away and outside, while on the left x 3 is still inside.
const QRect kLeft(0, 0, 1280, 800);
// Touches kLeft at x 1280, which gives both screens a top corner in the middle of the desktop.
const QRect kRight(1280, 0, 1280, 800);

// Based on kStandard, so the hot key is registered too; the fake grants it, and no retry timer
// joins the poll's.
Preferences withCorner(qint64 corner)
{
    Preferences made = kStandard;
    made.corner = corner;
    return made;
}

// A visit fires once, after the pointer has rested in the corner. Ticks are 0.1 s apart and the
// dwell is 0.15 s, so two ticks give nothing and the third, 0.2 s after the first, fires. After
// that the corner counts as larger, 31 in and 32 out, so that small movements do not begin a new
// visit.
TEST(Triggers, TheHotCornerTogglesWhenThePointerRestsInIt)
{
    const CornerScenario scenarios[] = {
        {"4 points out is outside on entry; after firing, 31 in is still inside, 32 out leaves; a new visit fires again",
         1, {kLeft},
         {{QPoint(4, 0), {}, 10, 0}, {QPoint(0, 4), {}, 10, 0}, {QPoint(3, 3), {}, 2, 0}, {QPoint(3, 3), {}, 1, 1},
          {QPoint(31, 31), {}, 20, 1}, {QPoint(0, 32), {}, 1, 1}, {QPoint(0, 0), {}, 2, 1}, {QPoint(0, 0), {}, 1, 2},
          {QPoint(0, 0), {}, 30, 2}}},
        {"a held button never fires; a press after firing lets it fire again", 2, {kLeft},
         {{QPoint(1279, 0), Qt::LeftButton, 30, 0}, {QPoint(1279, 0), {}, 2, 0}, {QPoint(1279, 0), {}, 1, 1},
          {QPoint(1279, 0), Qt::RightButton, 1, 1}, {QPoint(1279, 0), {}, 2, 1}, {QPoint(1279, 0), {}, 1, 2}}},
        {"the inner top corner of the right of two screens is a top left corner", 1, {kLeft, kRight},
         {{QPoint(1281, 1), {}, 2, 0}, {QPoint(1281, 1), {}, 1, 1}}},
        {"and the left one's is a top right corner", 2, {kLeft, kRight},
         {{QPoint(1278, 2), {}, 2, 0}, {QPoint(1278, 2), {}, 1, 1}}},
        {"bottom right at the last pixel; 4 points short is outside", 4, {kLeft},
         {{QPoint(1276, 799), {}, 10, 0}, {QPoint(1279, 796), {}, 10, 0}, {QPoint(1279, 799), {}, 2, 0},
          {QPoint(1279, 799), {}, 1, 1}}},
        {"bottom left of a lower screen to the left", 3, {kLeft, QRect(-1920, 200, 1920, 1080)},
         {{QPoint(-1920, 1279), {}, 3, 1}, {QPoint(-100, 700), {}, 1, 1}, {QPoint(0, 799), {}, 3, 2}}},
        {"without a pointer position nothing fires", 1, {kLeft}, {{std::nullopt, {}, 30, 0}}},
        {"without screens nothing fires", 1, {}, {{QPoint(0, 0), {}, 30, 0}}},
    };
    for (const CornerScenario& scenario : scenarios) {
        ManualClock clock;
        Rig rig(clock);
        rig.screens.screens = scenario.screens;
        int toggles = 0;
        rig.triggers->setToggle([&] { ++toggles; });
        rig.triggers->install(withCorner(scenario.corner));
        // One timer is the poll itself. It runs even where there are no screens or no pointer
        // position; those cases just do not fire.
        EXPECT_EQ(clock.pendingTimers(), 1) << scenario.name;
        int index = 0;
        for (const CornerStep& step : scenario.steps) {
            SCOPED_TRACE(testing::Message() << scenario.name << ", step " << ++index);
            rig.pointer.pointer = step.at ? std::optional(Pointer::State{*step.at, step.buttons}) : std::nullopt;
            // One interval at a time, with the pointer still, so each tick of the step sees the
            // same state.
            for (int tick = 0; tick < step.ticks; ++tick)
                clock.advance(Triggers::kCornerInterval);
            // No event loop is run here: the corner's toggle comes straight from the poll, unlike
            // that of a hot key.
            EXPECT_EQ(toggles, step.toggles);
        }
    }
}

TEST(Triggers, OnlyCorners1To4RunAPollAndARestartKeepsTheVisit)
{
    ManualClock clock;
    Rig rig(clock);
    int toggles = 0;
    rig.triggers->setToggle([&] { ++toggles; });
    // In the corner from the start, so that a poll wrongly begun for one of the values below would
    // fire during the second that follows.
    rig.pointer.pointer = Pointer::State{QPoint(0, 0), {}};
    for (const qint64 corner : {0, 5, -1, 7}) {
        rig.triggers->install(withCorner(corner));
        EXPECT_EQ(clock.pendingTimers(), 0) << corner;
    }
    clock.advance(1);
    EXPECT_EQ(toggles, 0);

    rig.triggers->install(withCorner(1));
    EXPECT_EQ(clock.pendingTimers(), 1);
    // Ten ticks in the corner: the third fires and the rest find the visit already used.
    clock.advance(1);
    EXPECT_EQ(toggles, 1);
    // Another corner and back before a tick: the visit goes on, parked, and does not fire again.
    rig.triggers->install(withCorner(2));
    rig.triggers->install(withCorner(1));
    EXPECT_EQ(clock.pendingTimers(), 1);
    // Time enough for a visit begun anew to fire at its third tick, so an unchanged count shows
    // that the restart kept the old visit.
    clock.advance(1);
    EXPECT_EQ(toggles, 1);

    // The same corner again leaves the poll alone; stop ends it.
    rig.triggers->install(withCorner(1));
    EXPECT_EQ(clock.pendingTimers(), 1);
    rig.triggers->stop();
    EXPECT_EQ(clock.pendingTimers(), 0);
    // An install after the stop brings back the poll just when its corner asks for one.
    rig.triggers->install(withCorner(0));
    EXPECT_EQ(clock.pendingTimers(), 0);
}

// cornerTick takes the old state and returns the new one with the verdict, so the timing can be
// checked here without a clock or a Triggers.
TEST(Triggers, TheCornerFiresOnceMoreThanTheDwellHasPassed)
{
    using State = Triggers::CornerState;
    const std::optional<Pointer::State> inCorner = Pointer::State{QPoint(1, 1), {}};
    // The last case starts at 0.0 so that the difference is exactly 0.15; counted from 10.0,
    // rounding could push it past the dwell.
    const struct Case {
        const char* name;
        QList<double> ticks;
        int firingTick; // -1: none
    } cases[] = {
        {"ticks on time: the third tick in the corner", {10.0, 10.1, 10.2, 10.3}, 2},
        {"a late tick: the second", {10.0, 10.16, 10.26}, 1},
        {"exactly the dwell is not enough", {0.0, 0.15}, -1},
    };
    for (const Case& c : cases) {
        State state;
        int fired = -1;
        for (qsizetype i = 0; i < c.ticks.size(); ++i) {
            // The time comes from the case, so a late tick is just a larger gap: 10.16 is 0.16 s
            // after the first contact and fires as the second tick.
            const Triggers::CornerTick tick = Triggers::cornerTick(state, 1, inCorner, {kLeft}, c.ticks[i]);
            if (tick.fires) {
                EXPECT_EQ(fired, -1) << c.name << ": fires once a visit";
                fired = int(i);
            }
            // Carried to the next tick; without this every tick would look like a first contact
            // and none would fire.
            state = tick.state;
        }
        EXPECT_EQ(fired, c.firingTick) << c.name;
    }
    // The first contact is kept from the first tick in the corner, also at time 0.
    EXPECT_EQ(Triggers::cornerTick({}, 1, inCorner, {kLeft}, 0.0), (Triggers::CornerTick{State{false, 0.0}, false}));
    // Firing sets the flag but keeps the first contact at 0.0, which must not be mistaken for
    // having no contact.
    EXPECT_EQ(Triggers::cornerTick(State{false, 0.0}, 1, inCorner, {kLeft}, 0.2),
              (Triggers::CornerTick{State{true, 0.0}, true}));
    // Leaving clears the visit; a button clears it in the corner too.
    EXPECT_EQ(Triggers::cornerTick(State{true, 0.0}, 1, Pointer::State{QPoint(40, 0), {}}, {kLeft}, 1), Triggers::CornerTick{});
    // The pointer is at the very corner, so the button alone empties the state, and the dwell has
    // to start over after the release.
    EXPECT_EQ(Triggers::cornerTick(State{true, 0.0}, 1, Pointer::State{QPoint(0, 0), Qt::MiddleButton}, {kLeft}, 1),
              Triggers::CornerTick{});
}

// The device positions of four fingers on a ring, on the fixture's pads of 1000 by 500.
QList<QPoint> padRing(double radius)
{
    // Positions are rounded to whole device units, as a pad reports them. The test divides these
    // rounded values back, so its expected frames carry the same rounding as the real ones.
    QList<QPoint> points;
    for (const test::Contact& contact : test::ring(4, radius))
        points.append(QPoint(qRound(contact.x * 1000), qRound(contact.y * 500)));
    return points;
}

// Runs the whole path from device records to the gesture callback, and compares it with a
// recognizer fed directly with the same contacts.
TEST(Triggers, APinchOnATouchpadReachesTheGestureCallback)
{
    using Kind = test::EvdevFixture::Kind;
    test::EvdevFixture fixture(test::home() + "/pinch-devices");
    fixture.add("event2", Kind::keyboard);
    fixture.add("event3", Kind::touchscreen);
    fixture.add("event5", Kind::touchpad);
    ManualClock clock;
    // With its own service given, rig.multitouch is null and must not be used in this test.
    Rig rig(clock, {}, std::make_unique<MultitouchEvdev>(fixture.classFolder(), fixture.deviceFolder(), fixture.opener()));
    QList<PinchEvent> events;
    rig.triggers->setGesture([&](const PinchEvent& event) { events.append(event); });
    Preferences preferences = kStandard;
    preferences.pinch = 4;
    rig.triggers->install(preferences);
    EXPECT_TRUE(rig.triggers->pinchOK());
    // The keyboard and the touchscreen are listed in the same folders and must be left unopened.
    EXPECT_EQ(fixture.opened(), QStringList{"event5"});

    // Four fingers close from a radius of 0.30 to 0.12, then one lifts. What should come out is
    // what the recognizer makes of the frames the pad's positions give.
    PinchRecognizer recognizer;
    QList<PinchEvent> expected;
    // Feeds one frame to the reference recognizer. The result of reduce is dereferenced unchecked,
    // so this is for frames that give a sample, like those of four and three fingers here; some
    // frames yield no event and add nothing.
    const auto expect = [&](const QList<test::Contact>& contacts, double time) {
        const std::vector<std::byte> bytes = test::records(contacts);
        if (const auto event = recognizer.feed(*PinchSample::reduce(bytes.data(), qint32(contacts.size()), time)))
            expected.append(*event);
    };
    // Ten frames, from 0.30 down to 0.30 - 0.02 * 9 = 0.12.
    for (int step = 0; step <= 9; ++step) {
        // A 64th of a second is exactly 15625 microseconds, so the time survives a device
        // timestamp without rounding, and the events can be compared for equality.
        const double time = 7.0 + step / 64.0;
        const QList<QPoint> points = padRing(0.30 - 0.02 * step);
        QList<test::SlotChange> changes;
        QList<test::Contact> contacts;
        for (qint32 slot = 0; slot < 4; ++slot) {
            // The tracking id is sent once, when the finger lands in its slot; later reports move
            // the slot's contact, which keeps its id.
            changes.append({slot, step == 0 ? std::optional(slot + 20) : std::nullopt, points[slot].x(), points[slot].y()});
            contacts.append({slot + 20, float(points[slot].x() / 1000.0), float(points[slot].y() / 500.0),
                             step == 0 ? Multitouch::kTouchBegan : Multitouch::kTouching});
        }
        ASSERT_TRUE(fixture.write("event5", test::report(time, changes)));
        expect(contacts, time);
    }
    // Tracking id -1 empties slot 3, the evdev way to say that the finger has lifted.
    ASSERT_TRUE(fixture.write("event5", test::report(7.25, {{3, -1}})));
    const QList<QPoint> last = padRing(0.12);
    // The report named slot 3 alone, so the other three fingers are expected where the last frame
    // left them.
    QList<test::Contact> lifted;
    for (qint32 slot = 0; slot < 3; ++slot)
        lifted.append({slot + 20, float(last[slot].x() / 1000.0), float(last[slot].y() / 500.0)});
    expect(lifted, 7.25);

    // These checks guard the reference itself: an empty or undecided gesture would make the
    // comparison below pass without proving much.
    ASSERT_GE(expected.size(), 5);
    EXPECT_TRUE(std::all_of(expected.cbegin(), expected.cend(), [](const PinchEvent& e) { return e.inward; }));
    EXPECT_TRUE(expected.last().ended && expected.last().commit);
    // The frames arrive through the running event loop, so the test waits for the number expected;
    // the comparison after it also catches surplus events received by then.
    EXPECT_TRUE(test::waitUntil([&] { return events.size() >= expected.size(); }));
    EXPECT_EQ(events, expected);

    // Another install with the pinch off stops the pad.
    preferences.pinch = 0;
    rig.triggers->install(preferences);
    // The write fails because the pad is no longer open.
    EXPECT_FALSE(fixture.write("event5", test::report(8.0, {{0, -1}})));

    // Without a touchpad Tessera may read, the pinch is not OK.
    fixture.refuse("event5");
    preferences.pinch = 3;
    rig.triggers->install(preferences);
    EXPECT_FALSE(rig.triggers->pinchOK());
}

// The settings window's view of the triggers: their values, a change signal for each published
// change, and the retry rule.
TEST(Triggers, TheSettingsWindowsAdapterPassesValuesChangesAndRetriesThrough)
{
    ManualClock clock;
    Rig rig(clock);
    TriggerStatusAdapter status(*rig.triggers);
    // Counts over the whole test and is not reset, so the expected values below are running
    // totals.
    int changes = 0;
    QObject::connect(&status, &TriggerStatus::changed, [&] { ++changes; });

    // Before any install a retry does nothing.
    status.retry();
    EXPECT_TRUE(rig.hotKeys->takeCalls().isEmpty());

    rig.hotKeys->refused = {{kF4Chord, kTaken}};
    rig.triggers->install(kStandardAndF4);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(status.shortcutIssue());
    EXPECT_EQ(status.f4Issue(), HotKeyIssue::occupied());
    EXPECT_TRUE(status.pinchOK());
    // Empties the log of the first install, so that the retry's calls can be compared alone.
    rig.hotKeys->takeCalls();

    // With only F4's issue pending, one retry installs once: F4 alone is registered again.
    status.retry();
    EXPECT_EQ(rig.hotKeys->takeCalls(), QStringList{"register 118 0 id 2"});
    // The retry met the same refusal, so the issue did not change and no signal followed.
    EXPECT_EQ(changes, 1);
    rig.hotKeys->refused.clear();
    status.retry();
    EXPECT_EQ(rig.hotKeys->takeCalls(), QStringList{"register 118 0 id 2"});
    EXPECT_FALSE(status.f4Issue());
    EXPECT_EQ(changes, 2);

    // Nothing pending: nothing to retry.
    status.retry();
    EXPECT_TRUE(rig.hotKeys->takeCalls().isEmpty());

    Preferences pinching = kStandardAndF4;
    pinching.pinch = 3;
    // Without a service no pad can start, so asking for three fingers turns pinchOK false. The
    // keys are unchanged, so the one further signal is the pinch's.
    rig.multitouch->devices = std::nullopt;
    rig.triggers->install(pinching);
    EXPECT_FALSE(status.pinchOK());
    EXPECT_EQ(changes, 3);
}

}
