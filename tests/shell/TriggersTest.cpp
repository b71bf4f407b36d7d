#include "shell/Triggers.h"

#include "FakeHotKeys.h"
#include "FakeMultitouch.h"
#include "FakePointer.h"
#include "ShellPrinting.h"

#include "platform/ManualClock.h"
#include "platform/X11HotKeys.h"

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

constexpr Status kTaken = HotKeys::kEventHotKeyExistsErr;
const Chord kSpaceChord{49, 6144};
const Chord kF4Chord{118, 0};
const Shortcut kF4Shortcut{118, 0, "F4"};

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
    explicit Rig(Clock& clock, Triggers::SymbolicHotKeyProvider symbolic = [] { return QList<QVariantMap>{}; },
                 std::unique_ptr<Multitouch> otherMultitouch = nullptr)
    {
        auto fake = std::make_unique<FakeHotKeys>();
        hotKeys = fake.get();
        hotKeys->clock = &clock;
        auto fakeMultitouch = std::make_unique<FakeMultitouch>();
        multitouch = otherMultitouch ? nullptr : fakeMultitouch.get();
        triggers = std::make_unique<Triggers>(
            std::move(fake), clock, std::move(symbolic), pointer, screens,
            otherMultitouch ? std::move(otherMultitouch) : std::unique_ptr<Multitouch>(std::move(fakeMultitouch)));
        QObject::connect(triggers.get(), &Triggers::shortcutIssueChanged, [this] { ++shortcutSignals; });
        QObject::connect(triggers.get(), &Triggers::f4IssueChanged, [this] { ++f4Signals; });
        QObject::connect(triggers.get(), &Triggers::pinchOKChanged, [this] { ++pinchSignals; });
    }

    FakeHotKeys* hotKeys;
    FakePointer pointer;
    FakeScreenFrames screens;
    // Null when the rig was given another service.
    FakeMultitouch* multitouch;
    std::unique_ptr<Triggers> triggers;
    int shortcutSignals = 0;
    int f4Signals = 0;
    int pinchSignals = 0;
};

enum class Action { install, stop, retry };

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

struct Scenario {
    const char* name;
    QList<Step> steps;
};

const Preferences kStandard = preferences(true, Shortcut::standard(), false);
const Preferences kStandardAndF4 = preferences(true, Shortcut::standard(), true);
const QStringList kFirstInstall{"install", "register 49 6144 id 1"};
const QStringList kFirstInstallWithF4{"install", "register 49 6144 id 1", "register 118 0 id 2"};

TEST(Triggers, InstallMakesOnlyTheCallsThatTheChangeNeeds)
{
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
            SCOPED_TRACE(testing::Message() << scenario.name << ", step " << ++index);
            rig.hotKeys->refused = step.refused;
            rig.hotKeys->handlerStatus = step.handlerStatus;
            rig.shortcutSignals = rig.f4Signals = 0;
            switch (step.action) {
            case Action::install: rig.triggers->install(step.preferences); break;
            case Action::stop: rig.triggers->stop(); break;
            case Action::retry: rig.triggers->retry(); break;
            }
            EXPECT_EQ(rig.hotKeys->takeCalls(), step.calls);
            EXPECT_EQ(rig.triggers->shortcutIssue(), step.shortcutIssue);
            EXPECT_EQ(rig.triggers->f4Issue(), step.f4Issue);
            EXPECT_EQ(rig.shortcutSignals, step.shortcutSignals);
            EXPECT_EQ(rig.f4Signals, step.f4Signals);
            if (step.action == Action::install) {
                EXPECT_EQ(rig.triggers->applied(), step.preferences);
            }
            if (step.action == Action::stop) {
                EXPECT_FALSE(rig.triggers->applied());
            }
        }
    }
}

TEST(Triggers, ATakenChordIsToldApartWithTheSymbolicHotKeys)
{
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
        int asked = 0;
        Rig rig(clock, [&] {
            ++asked;
            return c.symbolic;
        });
        rig.hotKeys->refused = {{kSpaceChord, kTaken}};
        rig.triggers->install(kStandard);
        ASSERT_TRUE(rig.triggers->shortcutIssue()) << c.name;
        EXPECT_EQ(*rig.triggers->shortcutIssue(), c.expected) << c.name;
        EXPECT_EQ(rig.triggers->shortcutIssue()->recoveryHint(Language::english).has_value(), c.hint) << c.name;
        EXPECT_EQ(asked, 1) << c.name;
        // Observers read the same through the property.
        EXPECT_EQ(rig.triggers->property("shortcutIssue").value<std::optional<HotKeyIssue>>(),
                  rig.triggers->shortcutIssue())
            << c.name;
    }

    // Other refusals do not read the table.
    ManualClock clock;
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

TEST(Triggers, SuccessWithoutAReferenceIsARegistrationIssue)
{
    ManualClock clock;
    Rig rig(clock);
    rig.hotKeys->withoutReference = true;
    rig.triggers->install(kStandard);
    EXPECT_EQ(rig.triggers->shortcutIssue(), HotKeyIssue::registration(0));
    rig.hotKeys->withoutReference = false;
    rig.triggers->install(kStandard);
    EXPECT_EQ(rig.hotKeys->takeCalls(), (QStringList{"install", "register 49 6144 id 1", "register 49 6144 id 1"}));
    EXPECT_FALSE(rig.triggers->shortcutIssue());
}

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
    EXPECT_EQ(rig.hotKeys->registrationTimes, (QList<double>{0, 1, 2, 6, 14, 30, 60, 90}));
    EXPECT_EQ(clock.pendingTimers(), 1);

    // The chord comes free: the next retry (at 120) registers it and no timer is left.
    rig.hotKeys->refused.clear();
    clock.advance(40);
    EXPECT_EQ(rig.hotKeys->registrationTimes.last(), 120);
    EXPECT_FALSE(rig.triggers->shortcutIssue());
    EXPECT_EQ(clock.pendingTimers(), 0);

    // The next failure waits 2 s again.
    rig.hotKeys->registrationTimes.clear();
    rig.hotKeys->refused = {{{37, 6144}, kTaken}};
    rig.triggers->install(preferences(true, Shortcut::fallback(), false));
    clock.advance(7);
    EXPECT_EQ(rig.hotKeys->registrationTimes, (QList<double>{131, 133, 137}));

    // Stop ends the retries; the next install's first retry comes after 2 s.
    rig.triggers->stop();
    EXPECT_EQ(clock.pendingTimers(), 0);
    rig.hotKeys->registrationTimes.clear();
    rig.triggers->install(preferences(true, Shortcut::fallback(), false));
    clock.advance(2);
    EXPECT_EQ(rig.hotKeys->registrationTimes, (QList<double>{138, 140}));
}

TEST(Triggers, HotKeyEventsToggleLaterAndOnlyWithTheSignature)
{
    ManualClock clock;
    Rig rig(clock);
    int toggles = 0;
    rig.triggers->setToggle([&] { ++toggles; });
    rig.triggers->install(kStandardAndF4);
    const HotKeys::Handler handler = rig.hotKeys->handler;
    ASSERT_TRUE(handler);

    EXPECT_EQ(handler({{HotKeys::fourCharCode("ABCD"), 1}, 5}), HotKeys::kEventNotHandledErr);
    QCoreApplication::processEvents();
    EXPECT_EQ(toggles, 0);

    // Both ids toggle, each once, after the handler has returned.
    EXPECT_EQ(handler({{Triggers::kSignature, 2}, 41}), HotKeys::kNoErr);
    EXPECT_EQ(handler({{Triggers::kSignature, 1}, 42}), HotKeys::kNoErr);
    EXPECT_EQ(toggles, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(toggles, 2);
    EXPECT_EQ(rig.triggers->keyTime(), 42u);

    // A toggle still queued when the Triggers goes away does nothing, nor does a late event.
    EXPECT_EQ(handler({{Triggers::kSignature, 1}, 43}), HotKeys::kNoErr);
    rig.triggers.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(toggles, 2);
    EXPECT_EQ(handler({{Triggers::kSignature, 1}, 44}), HotKeys::kEventNotHandledErr);
}

TEST(Triggers, DestroyingReleasesEverything)
{
    ManualClock clock;
    auto fake = std::make_unique<FakeHotKeys>();
    fake->refused = {{kF4Chord, kTaken}};
    const auto calls = std::make_shared<QStringList>();
    fake->mirror = calls;
    FakePointer pointer;
    FakeScreenFrames screens;
    {
        Triggers triggers(std::move(fake), clock, {}, pointer, screens, std::make_unique<FakeMultitouch>());
        triggers.install(kStandardAndF4);
        EXPECT_EQ(clock.pendingTimers(), 1);
        calls->clear();
    }
    EXPECT_EQ(*calls, (QStringList{"unregister id 1", "remove"}));
    EXPECT_EQ(clock.pendingTimers(), 0);
}

TEST(Triggers, PinchOKIsPublishedOnARealChange)
{
    const struct Step {
        qint64 pinch;
        bool pinchOK;
        int changes;
    } steps[] = {
        {0, true, 0}, {3, false, 1}, {3, false, 0}, {4, false, 0}, {0, true, 1}, {5, false, 1},
    };
    ManualClock clock;
    Rig rig(clock);
    for (const Step& step : steps) {
        Preferences made = kStandard;
        made.pinch = step.pinch;
        rig.pinchSignals = 0;
        rig.triggers->install(made);
        EXPECT_EQ(rig.triggers->pinchOK(), step.pinchOK) << step.pinch;
        EXPECT_EQ(rig.pinchSignals, step.changes) << step.pinch;
        EXPECT_EQ(rig.triggers->property("pinchOK").toBool(), step.pinchOK) << step.pinch;
    }
}

TEST(Triggers, WithoutAnXServerBothKeysReportTheHandlerFailure)
{
    ASSERT_NE(QGuiApplication::platformName(), "xcb");
    X11HotKeys hotKeys;
    std::optional<HotKeys::HandlerRef> handler;
    EXPECT_EQ(hotKeys.installEventHandler([](const HotKeys::Event&) { return HotKeys::kNoErr; }, handler), -9868);
    EXPECT_FALSE(handler);
    std::optional<HotKeys::HotKeyRef> ref;
    EXPECT_EQ(hotKeys.registerEventHotKey(49, 6144, {Triggers::kSignature, 1}, ref), -9868);
    EXPECT_FALSE(ref);

    Triggers triggers;
    triggers.install(kStandardAndF4);
    EXPECT_EQ(triggers.shortcutIssue(), HotKeyIssue::registration(-9868));
    EXPECT_EQ(triggers.f4Issue(), HotKeyIssue::registration(-9868));
}

}
