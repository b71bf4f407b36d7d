/*
 * Tests when the update controller starts a check, what cancels or postpones an update and what is
 * installed at quit, with time, settings, host and callbacks under the test's control. make()
 * builds a controller on a settings file in a temporary folder, prepared() supplies an update, and
 * the tests compare the stage, the road and the stored keys right after a call rather than waiting
 * for a road to end. Timers follow m_clock and calendar times follow m_now, and the two are moved
 * separately. The last test stands outside the fixture and swaps in a real signed bundle.
 */
#include "FakeUpdateHost.h"
#include "ReleaseFixture.h"
#include "Rerun.h"

#include "platform/ManualClock.h"
#include "platform/PropertyList.h"
#include "platform/System.h"
#include "updater/LinkedRoads.h"
#include "updater/UpdateController.h"
#include "updater/UpdatePackage.h"
#include "updater/UpdateView.h"

#include "support/QtPrinting.h"
#include "support/TestEnvironment.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tessera;
using tessera::test::FakeUpdateHost;
using tessera::test::TestableUpdateController;
using Kind = UpdateController::Stage::Kind;

namespace {

const UpdateVersion kCurrent{1, 2, 3};
constexpr double kNow = 1'700'000'000;

class UpdateControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        // Fixes the language that titles fall back on, so that the results do not depend on the
        // machine. It is set through a static function and would outlast the test, so TearDown()
        // takes it back.
        System::overridePreferredLanguages(QStringList{QStringLiteral("en")});
    }

    void TearDown() override { System::overridePreferredLanguages(std::nullopt); }

    QString path(const QString& relative) const { return m_folder.filePath(relative); }
    QString settingsPath() const { return path(QStringLiteral("settings.ini")); }
    QString cache() const { return path(QStringLiteral("cache")); }

    // What another reader of the settings file sees.
    QVariant stored(const char* key) const
    {
        QSettings settings(settingsPath(), QSettings::IniFormat);
        // A key that was not written gives an invalid QVariant, which the tests use as the sign
        // that nothing was stored.
        return settings.value(QLatin1String(key));
    }

    void store(const char* key, const QVariant& value) const
    {
        QSettings settings(settingsPath(), QSettings::IniFormat);
        settings.setValue(QLatin1String(key), value);
        // Written out at once, so that a controller made next finds the value in the file.
        settings.sync();
    }

    // Controllers made in one test share the settings file and the cache, so a second one sees
    // what the first stored. `roads` replaces the factory for the roads; when it is empty,
    // LinkedRoads is used.
    std::unique_ptr<TestableUpdateController> make(std::optional<UpdateVersion> current = kCurrent,
                                                   std::function<std::unique_ptr<UpdateRoads>()> roads = {})
    {
        UpdateEnvironment environment;
        environment.settings = std::make_shared<QSettings>(settingsPath(), QSettings::IniFormat);
        environment.clock = &m_clock;
        // m_now is read at each call, so assigning it takes effect in a controller that already
        // exists.
        environment.calendar = [this] { return m_now; };
        environment.cache = cache();
        // A loopback address, so a check started here asks no server outside this machine.
        environment.releaseBase = QUrl(QStringLiteral("http://127.0.0.1:9/tessera/"));
        environment.bundle = path(QStringLiteral("Applications/Tessera.app"));
        environment.current = current;
        environment.openedImages = path(QStringLiteral("runtime"));
        environment.reveal = [this](const QString& file) { m_requests.append(QStringLiteral("reveal ") + file); };
        environment.relaunch = [this](const QString& application) -> UpdateResult<qint64> {
            m_requests.append(QStringLiteral("relaunch ") + application);
            // Relaunching is recorded and then reported as failed; no process is started.
            return UpdateFailure::process(0);
        };
        environment.quit = [this] { m_requests.append(QStringLiteral("quit")); };
        environment.roads = roads ? roads : [] { return std::make_unique<LinkedRoads>(); };
        return std::make_unique<TestableUpdateController>(std::move(environment));
    }

    std::unique_ptr<FakeUpdateHost> makeHost()
    {
        // Each host gets a library folder of its own, library-1, library-2 and so on, so no
        // language or edit carries over from one to the next.
        return std::make_unique<FakeUpdateHost>(path(QStringLiteral("library-%1").arg(++m_hosts)), m_clock);
    }

    // A prepared update with a staging folder of its own, which goes away with the last holder.
    PreparedUpdatePointer prepared(bool inPlace = true)
    {
        // The numbered folder keeps several updates of one test apart. It is created in either
        // case, but handed over only for an in-place update; without it the update counts as one
        // that cannot be swapped in.
        const QString scratch = path(QStringLiteral("scratch-%1").arg(++m_scratches));
        QDir().mkpath(scratch + QStringLiteral("/Tessera.app"));
        const QString image = cache() + QStringLiteral("/Tessera-v1.2.4-macos-universal.dmg");
        test::writeFile(image, "image");
        // Version 1.2.4 is one step above kCurrent, and the size 5 is the length of the text
        // "image" written above.
        UpdateRelease release{UpdateVersion{1, 2, 4}, QString(64, u'0'), 5};
        return std::make_shared<const PreparedUpdate>(release, image, inPlace ? std::optional<QString>(scratch) : std::nullopt);
    }

    // Asks for three signs of a check that has just begun: the stage, the time in memory and the
    // same time in the settings file. All are compared with the present m_now, so a test moves the
    // calendar before the call that starts the check, not after it.
    bool checked(const UpdateController& controller) const
    {
        return controller.stage().kind == Kind::checking && controller.lastCheck() == m_now
               && stored(UpdateController::kLastCheckKey).toDouble() == m_now;
    }

    QTemporaryDir m_folder;
    ManualClock m_clock{100};
    double m_now = kNow;
    QStringList m_requests;
    int m_hosts = 0;
    int m_scratches = 0;
};

}

// The rows hold the edges of two ranges. A last check blocks a new one at an age of 3599 s and no
// longer at 3600 s, and one in the future does not block. A deferral blocks when it ends 1 s or
// 14400 s ahead, but not when it ends now or 14401 s ahead. Values that are not finite numbers
// count as absent. The deferral rows put the last check 7200 s back, which alone would allow a
// check, so the deferral decides.
TEST_F(UpdateControllerTest, TheTickRuleOverNowLastAndUntil)
{
    const QVariant absent;
    struct Case {
        const char* name;
        QVariant last;
        QVariant until;
        bool checks;
    } cases[] = {
        {"never checked", absent, absent, true},
        {"3599 s ago", kNow - 3599, absent, false},
        {"3600 s ago", kNow - 3600, absent, true},
        {"in the future", kNow + 60, absent, true},
        {"deferral ending now", kNow - 7200, kNow, true},
        {"deferral ended", kNow - 7200, kNow - 1, true},
        {"deferral 14400 s ahead", kNow - 7200, kNow + 14400, false},
        {"deferral 14401 s ahead", kNow - 7200, kNow + 14401, true},
        {"deferral 1 s ahead", kNow - 7200, kNow + 1, false},
        {"last nan", QStringLiteral("nan"), absent, true},
        {"last inf", QStringLiteral("inf"), absent, true},
        {"last not a number", QStringLiteral("yesterday"), absent, true},
        {"last as text", QString::number(kNow - 10, 'f', 0), absent, false},
        {"until nan", kNow - 7200, QStringLiteral("nan"), true},
        {"until -inf", kNow - 7200, QStringLiteral("-inf"), true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Each row starts without a settings file, so no key of the row before can decide the
        // result.
        QFile::remove(settingsPath());
        if (row.last.isValid())
            store(UpdateController::kLastCheckKey, row.last);
        if (row.until.isValid())
            store(UpdateController::kDeferredUntilKey, row.until);
        auto controller = make();
        // Called directly and without start(), so the rule is tested apart from the timer.
        controller->tick();
        EXPECT_EQ(checked(*controller), row.checks);
        // A road exists exactly when a check began; a tick that declines must not leave one
        // behind.
        EXPECT_EQ(controller->work() != nullptr, row.checks);
    }
}

// With no settings file there is no last check, and a tick would normally start one. Each case
// adds a single obstacle, so that obstacle alone must hold the tick back.
TEST_F(UpdateControllerTest, NoTickChecksWhileOffShownBusyOrWaitingForTheQuit)
{
    enum class Hold { automaticOff, windowVisible, roadRuns, installAtQuit };
    auto host = makeHost();
    for (const Hold hold : {Hold::automaticOff, Hold::windowVisible, Hold::roadRuns, Hold::installAtQuit}) {
        SCOPED_TRACE(int(hold));
        QFile::remove(settingsPath());
        auto controller = make();
        switch (hold) {
        case Hold::automaticOff:
            controller->setAutomatic(false);
            break;
        case Hold::windowVisible:
            controller->setHost(host.get());
            controller->show(UpdateController::Activation::none);
            break;
        case Hold::roadRuns:
            controller->setPending(prepared());
            controller->install();
            ASSERT_TRUE(controller->work());
            // Taken away again so that the running road is the only thing left to stop the tick.
            controller->setPending(nullptr);
            break;
        case Hold::installAtQuit:
            controller->setOnQuit(true);
            controller->setPending(prepared());
            // Asserted because otherwise the case would not be waiting for the quit, and the tick
            // would be tested without its obstacle.
            ASSERT_TRUE(controller->autoInstall());
            break;
        }
        // The obstacles may leave different stages behind, so the test compares with the stage
        // before the tick and not with idle.
        const Kind before = controller->stage().kind;
        controller->tick();
        EXPECT_EQ(controller->stage().kind, before);
        EXPECT_FALSE(stored(UpdateController::kLastCheckKey).isValid());
    }
}

// Both keys get the same value, while their defaults differ: automatic is on, install at quit is
// off. The text "true" therefore shows in the second column and "false" in the first. Anything
// else, such as "1" or "TRUE", has to give both defaults.
TEST_F(UpdateControllerTest, StoredSwitchesCountOnlyAsBooleans)
{
    struct Case {
        QVariant stored;
        bool automatic;
        bool onQuit;
    } cases[] = {
        {QVariant(), true, false},
        {QStringLiteral("true"), true, true},
        {QStringLiteral("false"), false, false},
        {QStringLiteral("1"), true, false},
        {QStringLiteral("0"), true, false},
        {QStringLiteral("yes"), true, false},
        {QStringLiteral("TRUE"), true, false},
        {7, true, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.stored.toString().toStdString());
        QFile::remove(settingsPath());
        if (row.stored.isValid()) {
            store(UpdateController::kAutomaticKey, row.stored);
            store(UpdateController::kInstallOnQuitKey, row.stored);
        }
        const auto controller = make();
        EXPECT_EQ(controller->automatic(), row.automatic);
        EXPECT_EQ(controller->onQuit(), row.onQuit);
    }
}

TEST_F(UpdateControllerTest, SwitchesAreStoredAtOnceAndTheLastCheckIsLoaded)
{
    store(UpdateController::kLastCheckKey, kNow - 10);
    auto controller = make();
    EXPECT_EQ(controller->lastCheck(), kNow - 10);
    int automaticSignals = 0;
    int onQuitSignals = 0;
    QObject::connect(controller.get(), &UpdateController::automaticChanged, [&] { ++automaticSignals; });
    QObject::connect(controller.get(), &UpdateController::onQuitChanged, [&] { ++onQuitSignals; });
    controller->setOnQuit(true);
    EXPECT_EQ(stored(UpdateController::kInstallOnQuitKey).toString(), "true");
    controller->setAutomatic(false);
    EXPECT_EQ(stored(UpdateController::kAutomaticKey).toString(), "false");
    // The value is already false, so no second signal may follow; the count below stays at 1.
    controller->setAutomatic(false);
    EXPECT_EQ(automaticSignals, 1);
    EXPECT_EQ(onQuitSignals, 1);
    // Made while the first controller still exists, so the values have to be in the settings
    // already and cannot be left to its destructor.
    const auto again = make();
    EXPECT_FALSE(again->automatic());
    EXPECT_TRUE(again->onQuit());
}

TEST_F(UpdateControllerTest, StartPurgesImagesThatAreNotNewer)
{
    // Each name misses the purge for a reason of its own: a newer version, a leading zero, no
    // version at all, an additional suffix, a lower-case first letter, and an unrelated name.
    const QString kept[] = {
        "Tessera-v1.2.4-macos-universal.dmg", "Tessera-v01.2.3-macos-universal.dmg", "Tessera-v-macos-universal.dmg",
        "Tessera-v1.2.2-macos-universal.dmg.part", "tessera-v1.2.2-macos-universal.dmg", "notes.txt",
    };
    // Both older versions and the running version 1.2.3 itself have to go.
    const QString purged[] = {"Tessera-v1.2.2-macos-universal.dmg", "Tessera-v1.2.3-macos-universal.dmg",
                              "Tessera-v0.9.0-macos-universal.dmg"};
    for (const QString& name : kept)
        test::writeFile(cache() + u'/' + name, "kept");
    for (const QString& name : purged)
        test::writeFile(cache() + u'/' + name, "old");
    // A folder under an image's name is left alone.
    QDir().mkpath(cache() + QStringLiteral("/Tessera-v1.0.0-macos-universal.dmg"));
    // A check 60 s ago keeps the tick in start() from beginning another, so only the purge touches
    // the folder.
    store(UpdateController::kLastCheckKey, kNow - 60);

    auto controller = make();
    controller->start();
    QStringList expected(std::begin(kept), std::end(kept));
    expected.append(QStringLiteral("Tessera-v1.0.0-macos-universal.dmg"));
    // QStringList::sort() and QDir::Name both compare with case, so capital T comes before n and t
    // in both lists.
    expected.sort();
    EXPECT_EQ(QDir(cache()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name), expected);
}

TEST_F(UpdateControllerTest, StartTicksAndThenEvery900Seconds)
{
    // Too recent for the first tick to check, which leaves the timer as the only way to one.
    store(UpdateController::kLastCheckKey, kNow - 60);
    auto controller = make();
    controller->start();
    // A second start() must not add a second timer.
    controller->start();
    EXPECT_EQ(m_clock.pendingTimers(), 1);
    EXPECT_EQ(controller->stage().kind, Kind::idle);

    // The last check is now exactly 3600 s old and a check is due. The calendar no longer holds it
    // back, so the 899 s and the last second below measure the timer alone.
    m_now = kNow + 3540;
    m_clock.advance(899);
    EXPECT_EQ(controller->stage().kind, Kind::idle);
    m_clock.advance(1);
    EXPECT_TRUE(checked(*controller));

    controller->finish();
    EXPECT_EQ(m_clock.pendingTimers(), 0);
    controller->start();
    EXPECT_EQ(m_clock.pendingTimers(), 0) << "a schedule is set up once per launch";
}

TEST_F(UpdateControllerTest, WithoutARunningVersionNothingStartsAndAChecksFails)
{
    // An image this old is purged when the running version is known. Here there is nothing to
    // compare it with, so it has to stay.
    test::writeFile(cache() + QStringLiteral("/Tessera-v0.1.0-macos-universal.dmg"), "old");
    auto controller = make(std::nullopt);
    controller->start();
    EXPECT_EQ(m_clock.pendingTimers(), 0);
    EXPECT_TRUE(QFile::exists(cache() + QStringLiteral("/Tessera-v0.1.0-macos-universal.dmg")));
    // Set beforehand to show that begin() clears an earlier offer even when it fails.
    controller->setAvailableVersion(UpdateVersion{9, 0, 0});
    controller->begin();
    EXPECT_EQ(controller->stage(), UpdateController::Stage::failed(Message::versionError));
    EXPECT_EQ(controller->availableVersion(), std::nullopt);
    // A check that could not begin must not count as made, or it would delay the next one.
    EXPECT_FALSE(stored(UpdateController::kLastCheckKey).isValid());
    EXPECT_EQ(controller->work(), nullptr);
}

TEST_F(UpdateControllerTest, BeginStartsACheckAfresh)
{
    auto controller = make();
    PreparedUpdatePointer update = prepared();
    // Copied before the move, which leaves `update` null. Keeping the pointer instead would also
    // keep the staging folder alive and defeat the check below.
    const QString scratch = *update->scratch;
    controller->setPending(std::move(update));
    controller->postpone();
    controller->setAvailableVersion(UpdateVersion{1, 2, 4});
    // Makes sure there is a postponement for begin() to lift.
    ASSERT_TRUE(controller->deferred());
    controller->begin();
    EXPECT_TRUE(checked(*controller));
    EXPECT_EQ(controller->pending(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(scratch)) << "the staged copy goes with the dropped update";
    EXPECT_EQ(controller->availableVersion(), std::nullopt);
    EXPECT_FALSE(controller->deferred());
    // deferred() is already false although the key is still stored: begin() lifts the postponement
    // in memory and leaves the file as it is.
    EXPECT_EQ(stored(UpdateController::kDeferredUntilKey).toDouble(), kNow + 14400) << "the stored postponement stays";
    EXPECT_NE(controller->work(), nullptr);
}

TEST_F(UpdateControllerTest, TurningAutomaticOffWithoutAVisibleWindowCancels)
{
    auto controller = make();
    controller->begin();
    // A holder of its own, so the road can still be asked whether it was cancelled after the
    // controller has let go of it.
    const UpdateWorkPointer road = controller->work();
    controller->setPending(prepared());
    controller->setAvailableVersion(UpdateVersion{1, 2, 4});
    controller->setAutomatic(false);
    EXPECT_TRUE(road->cancelled());
    EXPECT_EQ(controller->work(), nullptr);
    EXPECT_EQ(controller->pending(), nullptr);
    EXPECT_EQ(controller->availableVersion(), std::nullopt);
    EXPECT_EQ(controller->stage().kind, Kind::idle);
    EXPECT_TRUE(controller->deferred());
    // Switching off stores the same four hours as postponing by hand: 14400 s from now.
    EXPECT_EQ(stored(UpdateController::kDeferredUntilKey).toDouble(), kNow + 14400);
    EXPECT_TRUE(QFile::exists(cache() + QStringLiteral("/Tessera-v1.2.4-macos-universal.dmg")))
        << "the downloaded image stays for the next check";

    // Turning it on again ticks: within the postponement nothing starts, after it a check does.
    m_now += 3600;
    // The last check is 3600 s old at this point and would be due, so only the postponement keeps
    // the stage idle.
    controller->setAutomatic(true);
    EXPECT_EQ(controller->stage().kind, Kind::idle);
    // The end of the postponement equals the present time, which already counts as over.
    m_now = kNow + 14400;
    controller->setAutomatic(true);
    EXPECT_TRUE(checked(*controller)) << "set again without a change, it still ticks";
}

TEST_F(UpdateControllerTest, TurningAutomaticOffWithTheWindowVisibleOnlyStoresIt)
{
    auto host = makeHost();
    auto controller = make();
    controller->setHost(host.get());
    // With nothing pending this both starts a road and shows the window, the two things the test
    // needs.
    controller->check();
    ASSERT_TRUE(controller->windowVisible());
    const UpdateWorkPointer road = controller->work();
    controller->setPending(prepared());
    // The same call as in the test before. With the window visible, the road, the pending update
    // and the stage stay, and no postponement is stored.
    controller->setAutomatic(false);
    EXPECT_FALSE(road->cancelled());
    EXPECT_EQ(controller->work(), road);
    EXPECT_NE(controller->pending(), nullptr);
    EXPECT_EQ(controller->stage().kind, Kind::checking);
    EXPECT_FALSE(stored(UpdateController::kDeferredUntilKey).isValid());
    EXPECT_EQ(stored(UpdateController::kAutomaticKey).toString(), "false");
}

TEST_F(UpdateControllerTest, CheckStartsOffersOrOnlyShows)
{
    auto host = makeHost();
    auto controller = make();
    controller->setHost(host.get());

    // With a pending update and no road: ready, without a check.
    controller->setPending(prepared());
    // An offer that is already prepared is shown as it is, and no check time is stored for it.
    controller->check();
    EXPECT_EQ(controller->stage().kind, Kind::ready);
    EXPECT_EQ(controller->work(), nullptr);
    EXPECT_FALSE(stored(UpdateController::kLastCheckKey).isValid());
    EXPECT_TRUE(controller->windowVisible());

    // Without one: a check.
    controller->cancel();
    controller->check();
    EXPECT_TRUE(checked(*controller));
    const UpdateWorkPointer road = controller->work();

    // While a road runs: only the window comes forward, activated.
    controller->window()->hide();
    host->calls.clear();
    // Ten seconds on, a new check would set lastCheck() to kNow + 10; that it stays at kNow shows
    // that none began.
    m_now += 10;
    controller->check();
    EXPECT_EQ(controller->work(), road);
    EXPECT_EQ(controller->lastCheck(), kNow);
    EXPECT_TRUE(controller->windowVisible());
    EXPECT_TRUE(host->calls.contains(QStringLiteral("activate")));
}

TEST_F(UpdateControllerTest, ShowingActivatedDismissesTheLauncherUnderTheDialogFlag)
{
    auto host = makeHost();
    auto controller = make();
    controller->show(UpdateController::Activation::activate);
    EXPECT_EQ(controller->window(), nullptr) << "without a host nothing is shown";

    controller->setHost(host.get());
    host->launcherVisible = true;
    host->applicationHidden = true;
    controller->show(UpdateController::Activation::activate);
    // The whole list is compared, so the order counts too: the flag is up before the launcher is
    // dismissed and down again before the application is unhidden and activated.
    EXPECT_EQ(host->calls, (QStringList{"dialog raised", "dismiss at once under the dialog flag", "dialog cleared", "unhide",
                                        "activate"}));
    EXPECT_FALSE(host->dialog);
    ASSERT_NE(controller->window(), nullptr);
    EXPECT_TRUE(controller->windowVisible());
    // Qt would keep a window with this attribute in the background, so it must be off when the
    // user asked for the window.
    EXPECT_FALSE(controller->window()->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(controller->window()->windowTitle(), Language(Language::english)(Message::softwareUpdate));
    EXPECT_EQ(controller->window()->width(), UpdateView::kWidth);
}

TEST_F(UpdateControllerTest, ShowingQuietlyUnhidesOnlyAHiddenApplication)
{
    auto host = makeHost();
    auto controller = make();
    controller->setHost(host.get());
    controller->show(UpdateController::Activation::none);
    // The application is not hidden here, so a quiet show has nothing to ask of the host.
    EXPECT_TRUE(host->calls.isEmpty()) << host->calls.join(", ").toStdString();
    EXPECT_TRUE(controller->windowVisible());
    // The opposite of an activated show: the window appears without taking the focus.
    EXPECT_TRUE(controller->window()->testAttribute(Qt::WA_ShowWithoutActivating));

    controller->window()->hide();
    host->applicationHidden = true;
    controller->show(UpdateController::Activation::none);
    // Unhiding is needed for the window to be seen, but "activate" must not follow.
    EXPECT_EQ(host->calls, QStringList{"unhide"});
}

TEST_F(UpdateControllerTest, TheWindowFollowsTheInterfaceLanguage)
{
    auto host = makeHost();
    auto controller = make();
    controller->setHost(host.get());
    controller->show(UpdateController::Activation::none);
    // window() is used here as the UpdateView it was created as; the cast is not checked and would
    // be invalid for another widget.
    auto* view = static_cast<UpdateView*>(controller->window());
    host->setLanguage(Language::german);
    EXPECT_EQ(view->state().language, Language(Language::german)) << "the view follows the library";
    EXPECT_EQ(view->windowTitle(), Language(Language::english)(Message::softwareUpdate)) << "the title waits for updateTitle";
    controller->updateTitle();
    EXPECT_EQ(view->windowTitle(), Language(Language::german)(Message::softwareUpdate));
    EXPECT_EQ(view->layoutDirection(), Qt::LeftToRight);
    host->setLanguage(Language::hebrew);
    // The direction follows the language at once, without a call of updateTitle().
    EXPECT_EQ(view->layoutDirection(), Qt::RightToLeft);

    // Without a host the system's language titles the window.
    host.reset();
    System::overridePreferredLanguages(QStringList{QStringLiteral("fr-FR")});
    controller->updateTitle();
    EXPECT_EQ(view->windowTitle(), Language(Language::french)(Message::softwareUpdate));
}

TEST_F(UpdateControllerTest, TheViewIsHandedEveryChange)
{
    auto host = makeHost();
    auto controller = make();
    controller->setHost(host.get());
    controller->show(UpdateController::Activation::none);
    // The same view is kept for the whole test, so each later value must have been handed to it
    // and was not merely read when it was made.
    auto* view = static_cast<UpdateView*>(controller->window());
    EXPECT_EQ(view->state().installed, kCurrent);
    controller->setStage(UpdateController::Stage::downloading(0.25));
    controller->setAvailableVersion(UpdateVersion{1, 3, 0});
    EXPECT_EQ(view->state().stage, UpdateController::Stage::downloading(0.25));
    EXPECT_EQ(view->state().available, (UpdateVersion{1, 3, 0}));
    // With nothing pending there is nothing to swap in place, whatever version is available.
    EXPECT_FALSE(view->state().inPlace);
    controller->setPending(prepared());
    EXPECT_TRUE(view->state().inPlace);
    // An update without a staging folder replaces one that had it, and the view must follow that
    // change as well.
    controller->setPending(prepared(false));
    EXPECT_FALSE(view->state().inPlace);
}

TEST_F(UpdateControllerTest, LaterOrClosingTheWindowWhileReadyPostponesAndDrops)
{
    enum class Ending { later, close };
    for (const Ending ending : {Ending::later, Ending::close}) {
        SCOPED_TRACE(int(ending));
        QFile::remove(settingsPath());
        auto host = makeHost();
        auto controller = make();
        controller->setHost(host.get());
        PreparedUpdatePointer update = prepared();
        // Both paths are copied before the update is moved; the controller then holds the only
        // pointer, so dropping it can remove the staging folder.
        const QString scratch = *update->scratch;
        const QString image = update->image;
        controller->setPending(std::move(update));
        controller->setAvailableVersion(UpdateVersion{1, 2, 4});
        controller->check();
        ASSERT_EQ(controller->stage().kind, Kind::ready);
        auto* view = static_cast<UpdateView*>(controller->window());
        if (ending == Ending::later) {
            ASSERT_NE(view->cancelButton(), nullptr);
            // In the ready stage the cancel button is the one that means later.
            view->cancelButton()->click();
        } else {
            EXPECT_TRUE(view->close());
        }
        // Lets events queued by the click or the close run before the result is examined.
        QCoreApplication::processEvents();
        EXPECT_EQ(controller->stage().kind, Kind::idle);
        EXPECT_EQ(controller->pending(), nullptr);
        // The staging folder goes with the dropped update while the image stays in the cache.
        EXPECT_FALSE(QFileInfo::exists(scratch));
        EXPECT_TRUE(QFileInfo::exists(image));
        EXPECT_TRUE(controller->deferred());
        EXPECT_EQ(stored(UpdateController::kDeferredUntilKey).toDouble(), kNow + 14400);
        EXPECT_FALSE(controller->windowVisible());
    }
}

TEST_F(UpdateControllerTest, NothingCancelsAnInstallation)
{
    auto host = makeHost();
    auto controller = make();
    controller->setHost(host.get());
    controller->setPending(prepared());
    controller->install();
    const UpdateWorkPointer road = controller->work();
    // install() alone leaves the stage at waiting, so the installing stage is set by hand.
    controller->setStage(UpdateController::Stage::of(Kind::installing));
    controller->show(UpdateController::Activation::activate);
    // Closing the window, cancelling and switching automatic off would each end a check or drop an
    // offer. During an installation the stage, the road and the update must survive all three.
    controller->window()->close();
    controller->cancel();
    controller->setAutomatic(false);
    EXPECT_EQ(controller->stage().kind, Kind::installing);
    EXPECT_EQ(controller->work(), road);
    EXPECT_FALSE(road->cancelled());
    EXPECT_NE(controller->pending(), nullptr);
}

TEST_F(UpdateControllerTest, InstallNeedsAPendingUpdateAndReplacesTheRoad)
{
    auto controller = make();
    // With nothing pending the call changes nothing: the stage stays idle and no road starts.
    controller->install();
    EXPECT_EQ(controller->stage().kind, Kind::idle);
    EXPECT_EQ(controller->work(), nullptr);

    controller->begin();
    // Held here so that the old road can be compared with the new one and asked about its
    // cancellation after it was replaced.
    const UpdateWorkPointer check = controller->work();
    controller->setPending(prepared());
    controller->install();
    EXPECT_TRUE(check->cancelled());
    EXPECT_NE(controller->work(), check);
    EXPECT_NE(controller->work(), nullptr);
    // Read before the event loop has run, so this is the first stage of an installation.
    EXPECT_EQ(controller->stage().kind, Kind::waiting);
}

TEST_F(UpdateControllerTest, WithoutItsRoadsACheckAnInstallationAndASwapFail)
{
    // As when the module is missing or does not load.
    auto controller = make(kCurrent, [] { return std::unique_ptr<UpdateRoads>(); });
    controller->begin();
    EXPECT_EQ(controller->stage(), UpdateController::Stage::failed(Message::installationError));
    EXPECT_EQ(controller->work(), nullptr);
    // A check that fails for want of its roads still counts as made at this time, unlike one that
    // fails for want of a version.
    EXPECT_EQ(controller->lastCheck(), kNow);

    controller->setPending(prepared());
    controller->install();
    EXPECT_EQ(controller->stage(), UpdateController::Stage::failed(Message::installationError));
    EXPECT_EQ(controller->work(), nullptr);
    // The failed installation also gives up its update, so a new attempt needs a new one.
    EXPECT_EQ(controller->pending(), nullptr);

    // Called directly, the swap reports its failure as a result instead of through the stage.
    EXPECT_EQ(controller->replace(prepared()).error(), UpdateFailure::of(UpdateError::installation));
}

TEST_F(UpdateControllerTest, FinishStopsEverythingAndInstallsOnlyWhenItMay)
{
    // The first three cases each break one condition for installing at quit: the switch is off,
    // the update is postponed, or an edit is open. The last one meets them all, so the swap is
    // tried.
    enum class Case { notOnQuit, postponed, editing, failingSwap };
    for (const Case row : {Case::notOnQuit, Case::postponed, Case::editing, Case::failingSwap}) {
        SCOPED_TRACE(int(row));
        QFile::remove(settingsPath());
        // Recent enough to keep start() from checking. Whether this key survives finish() later
        // tells whether a swap was tried.
        store(UpdateController::kLastCheckKey, kNow - 60);
        auto host = makeHost();
        auto controller = make();
        controller->setHost(host.get());
        controller->start();
        controller->setOnQuit(row != Case::notOnQuit);
        // The prepared update's staging folder is not beside a real bundle, so its swap fails.
        controller->setPending(prepared());
        if (row == Case::postponed)
            controller->postpone();
        host->editing = row == Case::editing;
        // Gives finish() a running road to cancel in every case, besides the timer that start()
        // set up.
        controller->install();
        const UpdateWorkPointer road = controller->work();

        controller->finish();
        EXPECT_EQ(m_clock.pendingTimers(), 0);
        EXPECT_TRUE(road->cancelled());
        EXPECT_EQ(controller->work(), nullptr);
        EXPECT_EQ(controller->pending(), nullptr);
        // Only a swap that was tried and failed forgets the last check.
        EXPECT_EQ(stored(UpdateController::kLastCheckKey).isValid(), row != Case::failingSwap);
    }
}

TEST_F(UpdateControllerTest, ReplaceRefusesWithoutAVersionDuringAnEditOrWithALibraryError)
{
    {
        // The first refusal needs a controller without a running version; the block ends it before
        // the others begin.
        auto controller = make(std::nullopt);
        EXPECT_EQ(controller->replace(prepared()).error(), UpdateFailure::of(UpdateError::installation));
    }
    auto host = makeHost();
    auto controller = make();
    controller->setHost(host.get());
    host->editing = true;
    EXPECT_EQ(controller->replace(prepared()).error(), UpdateFailure::of(UpdateError::installation));
    host->editing = false;

    // A library whose folder cannot be made fails its save, and with it the swap.
    test::writeFile(path(QStringLiteral("blocked")), "a file, not a folder");
    // Its folder would lie below a plain file and so cannot be created. Declared after the
    // controller, this host is destroyed first, which the controller has to bear.
    FakeUpdateHost blocked(path(QStringLiteral("blocked/library")), m_clock);
    // Changes the library, so there is something to save and the save can fail.
    blocked.setLanguage(Language::italian);
    controller->setHost(&blocked);
    PreparedUpdatePointer update = prepared();
    controller->setPending(update);
    EXPECT_EQ(controller->replace(update).error(), UpdateFailure::of(UpdateError::installation));
    EXPECT_TRUE(blocked.library().error().has_value());
    // A swap that is refused leaves the pending update where it was.
    EXPECT_EQ(controller->pending(), update);
}

TEST_F(UpdateControllerTest, AHostThatIsGoneIsForgotten)
{
    auto host = makeHost();
    auto controller = make();
    controller->setHost(host.get());
    EXPECT_EQ(controller->host(), host.get());
    // The controller was given a plain pointer and has to notice by itself that the host is gone.
    // From then on it behaves as if none had been set, and show() makes no window.
    host.reset();
    EXPECT_EQ(controller->host(), nullptr);
    controller->show(UpdateController::Activation::activate);
    EXPECT_EQ(controller->window(), nullptr);
}

TEST(UpdateControllerSwap, AtQuitAPendingUpdateIsSwappedInAfterTheLibraryIsWritten)
{
    // False in a run as root: the body has then run in the child, whose outcome is already
    // recorded, so this process must not run it again.
    if (!test::Rerun::unprivileged())
        return;
    const UpdateVersion installed{1, 0, 0};
    const UpdateVersion next{1, 1, 0};
    test::ReleaseFixture fixture;
    const QString target = fixture.path(QStringLiteral("Applications/Tessera.app"));
    test::ReleaseFixture::Bundle values;
    values.version = installed.description();
    ASSERT_TRUE(fixture.makeBundle(target, values));
    const QString release = fixture.path(QStringLiteral("release/Tessera.app"));
    // Takes the default values of a bundle, which have to give version 1.1.0 for the comparison
    // with `next` at the end to hold.
    ASSERT_TRUE(fixture.makeBundle(release, {}));
    const QString image = fixture.path(QStringLiteral("cache/updates/Tessera-v1.1.0-macos-universal.dmg"));
    QDir().mkpath(QFileInfo(image).path());
    ASSERT_TRUE(fixture.makeImage(release, image));
    const PackageContext context = fixture.context();
    auto prepared = UpdatePackage::prepare(image, test::ReleaseFixture::releaseOf(image, next), installed, target, context);
    ASSERT_TRUE(prepared.ok());
    // Without an in-place update finish() would have nothing to swap, and the checks after it
    // would mean little.
    ASSERT_TRUE(prepared.value()->inPlace());

    const QString settingsPath = fixture.path(QStringLiteral("settings.ini"));
    ManualClock clock;
    FakeUpdateHost host(fixture.path(QStringLiteral("library")), clock);
    // Leaves the library with an unsaved change, so the test can see whether the quit writes it.
    host.setLanguage(Language::swedish);
    ASSERT_TRUE(host.library().savePending());
    UpdateEnvironment environment;
    environment.settings = std::make_shared<QSettings>(settingsPath, QSettings::IniFormat);
    environment.clock = &clock;
    environment.calendar = [] { return kNow; };
    environment.cache = QFileInfo(image).path();
    environment.bundle = target;
    environment.current = installed;
    environment.package = context;
    environment.roads = [] { return std::make_unique<LinkedRoads>(); };
    TestableUpdateController controller(std::move(environment));
    controller.setHost(&host);
    controller.setOnQuit(true);
    {
        // The block ends this object and thereby writes both keys. The deferral ended 5 s ago, so
        // it does not hold back the installation, but it gives finish() a key to remove.
        QSettings settings(settingsPath, QSettings::IniFormat);
        settings.setValue(QLatin1String(UpdateController::kLastCheckKey), kNow - 10);
        settings.setValue(QLatin1String(UpdateController::kDeferredUntilKey), kNow - 5);
    }
    controller.setPending(prepared.value());
    // Overwrites the test's own reference, so that the controller alone holds the update and its
    // staging folder.
    prepared = UpdateError::installation;
    // Confirms before the quit that all conditions are met; otherwise finish() would skip the
    // swap.
    ASSERT_TRUE(controller.autoInstall());

    controller.finish();
    EXPECT_EQ(controller.pending(), nullptr);
    EXPECT_FALSE(host.library().savePending()) << "the library is written before the swap";
    EXPECT_TRUE(QFileInfo::exists(fixture.path(QStringLiteral("library/Library.json"))));
    const auto information = PropertyList::read(target + QStringLiteral("/Contents/Info.plist"));
    ASSERT_TRUE(information.has_value());
    // Read from the property list in the target folder, so it shows that the bundle on disk was
    // replaced.
    EXPECT_EQ(information->value(QStringLiteral("CFBundleShortVersionString")).toString(), next.description());
    EXPECT_FALSE(QFileInfo::exists(image)) << "the installed image leaves the cache";
    QSettings settings(settingsPath, QSettings::IniFormat);
    EXPECT_FALSE(settings.contains(QLatin1String(UpdateController::kDeferredUntilKey)));
    // A successful swap keeps the last check, whereas a failed one at quit forgets it.
    EXPECT_TRUE(settings.contains(QLatin1String(UpdateController::kLastCheckKey)));
}
