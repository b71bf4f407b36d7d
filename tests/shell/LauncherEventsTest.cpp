// What reaches the running launcher from outside: a later start (the reopen, and files handed
// over), the desktop's events, the focus leaving the panel, and the pinch with the panel
// following the fingers.
#include "EventLoop.h"
#include "FakeMultitouch.h"
#include "LauncherTesting.h"
#include "PinchFrames.h"

#include "support/BusPeer.h"
#include "support/DBusDaemon.h"
#include "support/TestEnvironment.h"

#include "shell/LauncherPanel.h"
#include "view/Board.h"
#include "view/DragRunner.h"
#include "view/TileView.h"
#include "view/Motion.h"
#include "view/Stage.h"

#include <QDBusObjectPath>
#include <QDrag>
#include <QDir>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <thread>

using namespace tessera;
using tessera::test::LauncherTest;

namespace {

using Dismissal = Launcher::Dismissal;
using Presentation = Launcher::Presentation;

// The window's opacity is kept in 255 steps.
constexpr double kOpacityStep = 1.0 / 255;

class LauncherEvents : public LauncherTest {
protected:
    Launcher& it() { return *launcher; }
    LauncherPanel& panel() { return launcher->panel(); }
    Stage& stage() { return launcher->stage(); }

    // Started in the background, the library ready, and the clock past the start's guards.
    void launchHidden()
    {
        launch({"--background"});
        awaitReady();
        clock.advance(5);
    }

    // A folder of the home, to be handed over as a source.
    QString folder(const QString& name) const
    {
        const QString path = home() + u'/' + name;
        QDir().mkpath(path);
        return path;
    }

    double zoom() { return stage().main()->layerTransform().scale; }
};

// ---- Starting Tessera again ----

TEST_F(LauncherEvents, AReopenTogglesWithTheStartUpGuards)
{
    struct Case {
        const char* name;
        QStringList arguments;
        // Run once the library is ready and the first show (if any) is up.
        std::function<void()> before;
        bool visibleAfter;
    };
    const Case cases[] = {
        {"shown at start, within 0.35 s of the first show", {}, [this] { clock.advance(0.34); }, true},
        {"shown at start, 0.35 s later", {}, [this] { clock.advance(0.351); }, false},
        {"hidden", {"--background"}, [this] { clock.advance(0.1); }, true},
        {"shown by a later presentation, at once",
         {"--background"},
         [this] {
             launcher->present(Presentation::standard);
             launcher->dismiss(Dismissal::immediate);
             launcher->present(Presentation::standard);
         },
         false},
        {"hidden, a dialog up",
         {"--background"},
         [this] { launcher->stage().setDialog(true); },
         false},
        {"shown, a dialog up", {}, [this] {
             clock.advance(1);
             launcher->stage().setDialog(true);
         }, true},
        {"hidden, a modal window up", {"--background"}, [this] { application.modal = true; }, false},
        {"shown, a modal window up", {}, [this] {
             clock.advance(1);
             application.modal = true;
         }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        application.modal = false;
        launch(c.arguments);
        awaitReady();
        c.before();
        launcher->reopen();
        clock.advance(1);
        EXPECT_EQ(launcher->visible(), c.visibleAfter);
        EXPECT_EQ(launcher->panel().isVisible(), c.visibleAfter);
        quit();
    }
}

TEST_F(LauncherEvents, AReopenBeforeTheFirstScanShowsOnceTheLibraryIsReady)
{
    for (const char* argument : {"--background", "--login-item"}) {
        SCOPED_TRACE(argument);
        launch({argument});
        EXPECT_FALSE(launcher->wantVisible());
        launcher->reopen();
        EXPECT_TRUE(launcher->wantVisible());
        EXPECT_FALSE(launcher->visible());
        awaitReady();
        EXPECT_TRUE(launcher->visible());
        EXPECT_TRUE(launcher->panel().isVisible());
        quit();
    }
}

TEST_F(LauncherEvents, OpenedFilesBecomeSourcesAndAHiddenLauncherShows)
{
    struct Case {
        const char* name;
        QStringList arguments;
        bool ready;                                  // the first scan has been applied
        std::function<void()> before; // once ready
        bool visibleAfter;
    };
    const auto nothing = [] {};
    const Case cases[] = {
        {"before the first scan, in the background", {"--background"}, false, nothing, true},
        {"hidden", {"--background"}, true, nothing, true},
        {"within 0.35 s of the first show", {}, true, [this] { clock.advance(0.1); }, true},
        {"shown, a dialog up", {}, true, [this] { launcher->stage().setDialog(true); }, true},
        {"hidden, a modal window up", {"--background"}, true, [this] { application.modal = true; }, true},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        application.modal = false;
        const QString extra = folder(QStringLiteral("Extra %1").arg(++row));
        launch(c.arguments);
        if (c.ready) {
            awaitReady();
            c.before();
        }
        launcher->open({QUrl::fromLocalFile(extra)});
        if (!c.ready)
            awaitReady();
        EXPECT_TRUE(launcher->library().file().settings.customSources.contains(QUrl::fromLocalFile(extra)));
        EXPECT_EQ(launcher->visible(), c.visibleAfter);
        quit();
    }
}

TEST_F(LauncherEvents, AHandedOverRequestCarriesItsStartsTimeToTheWindowManager)
{
    launchHidden();
    application.calls.clear();
    Instance::Request reopen;
    reopen.startupId = "xdg-launch/1234-0-host-Tessera_TIME4321";
    launcher->requested(reopen);
    EXPECT_TRUE(launcher->visible());
    EXPECT_EQ(application.calls, QStringList({"activateWindow 4321", "finishStartup"}));

    // A request that hides the launcher ends the start's busy pointer all the same.
    application.calls.clear();
    launcher->requested(reopen);
    EXPECT_FALSE(launcher->visible());
    EXPECT_EQ(application.calls, QStringList({"finishStartup"}));

    // Files, from a start without an id; the next presentation has no start's time.
    application.calls.clear();
    clock.advance(1);
    const QString extra = folder(QStringLiteral("Extra"));
    Instance::Request open;
    open.kind = Instance::Request::Kind::open;
    open.paths = {extra};
    launcher->requested(open);
    EXPECT_TRUE(launcher->visible());
    EXPECT_TRUE(launcher->library().file().settings.customSources.contains(QUrl::fromLocalFile(extra)));
    EXPECT_EQ(application.calls.filter("activate"), QStringList({"activateWindow"}));
    EXPECT_FALSE(application.calls.contains("finishStartup"));
}

// ---- The desktop's events ----

TEST_F(LauncherEvents, AfterWakeTheTriggersAreInstalledAnewAndAShownLauncherPlacedAgain)
{
    screens.rects = {QRect(0, 0, 1280, 800)};
    launch();
    awaitReady();
    clock.advance(5);
    ASSERT_FALSE(launcher->triggers().shortcutIssue());
    hotKeyCalls->clear();
    screens.rects = {QRect(0, 0, 1600, 900)};
    launcher->didWake();
    // Nothing had failed, and still every key is let go and taken again.
    EXPECT_EQ(*hotKeyCalls, QStringList({"unregister id 1", "remove", "install", "register 49 6144 id 1"}));
    EXPECT_TRUE(launcher->triggers().applied());
    // The rescan is a manual one: it runs within 2 s of the last.
    EXPECT_TRUE(launcher->library().scanning());
    EXPECT_EQ(launcher->panel().geometry(), QRect(0, 0, 1600, 900));
    EXPECT_TRUE(launcher->visible());
}

TEST_F(LauncherEvents, TheScreensSleepingOrTheSessionGoingHideTheLauncherAtOnce)
{
    launch();
    awaitReady();
    clock.advance(1);
    // An outward pinch is under way.
    launcher->gestured({false, 0.3, false, false});
    ASSERT_EQ(launcher->gestureInward(), false);
    launcher->resignSession();
    EXPECT_FALSE(launcher->gestureInward());
    EXPECT_FALSE(launcher->visible());
    EXPECT_FALSE(launcher->panel().isVisible());

    // Hidden, nothing changes.
    launcher->resignSession();
    EXPECT_FALSE(launcher->panel().isVisible());
}

TEST_F(LauncherEvents, AMountRescansAndAThemeChangeDrawsTheIconsAgain)
{
    auto keys = std::make_shared<int>(0);
    adjustServices = [keys](Launcher::Services& services) {
        services.stage.icons.appearance = [keys] {
            ++*keys;
            return QStringLiteral("dark");
        };
    };
    launch();
    awaitReady();
    clock.advance(1);
    ASSERT_FALSE(launcher->library().scanning());
    launcher->volumeChanged();
    EXPECT_TRUE(launcher->library().scanning());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !launcher->library().scanning(); }, 20000));

    // An icon in memory comes back at once; after the theme changed it is drawn again.
    // An application of the first page, whose tile is on screen.
    AppEntry entry;
    for (const Tile& tile : launcher->library().file().layout.grid.pages.value(0)) {
        if (!tile.isFolder()) {
            entry = launcher->library().catalog().value(tile.id);
            break;
        }
    }
    ASSERT_FALSE(entry.id.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] {
        bool inMemory = false;
        launcher->stage().icons().icon(entry, IconVault::Visibility::onScreen, [&](const QImage&) { inMemory = true; });
        return inMemory;
    }, 10000));
    *keys = 0;
    launcher->themeChanged();
    // The shown launcher reloads, and its tiles ask for their icons anew.
    EXPECT_GT(*keys, 0);
    bool atOnce = false;
    launcher->stage().icons().icon(entry, IconVault::Visibility::onScreen, [&](const QImage&) { atOnce = true; });
    EXPECT_FALSE(atOnce);

    launcher->dismiss(Dismissal::immediate);
    *keys = 0;
    launcher->themeChanged();
    EXPECT_EQ(*keys, 0);
}

// The launcher's own events over private buses: each signal of logind, the screen savers and the
// settings portal reaches its handler.
TEST_F(LauncherEvents, TheDesktopsSignalsReachTheirHandlers)
{
    std::string error;
    const std::unique_ptr<test::DBusDaemon> daemon = test::DBusDaemon::start(&error);
    ASSERT_TRUE(daemon) << error;
    test::BusPeer peer(daemon->address(), "launcher-peer");
    ASSERT_TRUE(peer.serve("org.freedesktop.login1", "/org/freedesktop/login1"));
    ASSERT_TRUE(peer.serve("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver"));
    ASSERT_TRUE(peer.serve("org.gnome.ScreenSaver", "/org/gnome/ScreenSaver"));
    ASSERT_TRUE(peer.serve("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop"));
    const QString session = QStringLiteral("/org/freedesktop/login1/session/_35");
    peer.setAnswer([&](const QDBusMessage& call) -> QVariantList {
        if (call.member() == "GetSession")
            return {QVariant::fromValue(QDBusObjectPath(session))};
        return {};
    });
    auto keys = std::make_shared<int>(0);
    adjustServices = [&](Launcher::Services& services) {
        SystemEvents::Sources sources;
        sources.session = QDBusConnection::connectToBus(daemon->address(), "launcher-session");
        sources.system = QDBusConnection::connectToBus(daemon->address(), "launcher-system");
        sources.mountTable = QString();
        sources.sessionId = QStringLiteral("35");
        services.events = sources;
        services.stage.icons.appearance = [keys] {
            ++*keys;
            return QStringLiteral("dark");
        };
    };
    launch();
    awaitReady();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (const QDBusMessage& call : peer.calls()) {
            if (call.member() == "GetSession")
                return true;
        }
        return false;
    }, 10000));
    QTest::qWait(50);

    const QString manager = QStringLiteral("org.freedesktop.login1.Manager");
    struct Case {
        const char* name;
        QString path, interface, member;
        QVariantList arguments;
        // What the handler does that shows: the hot key taken again, the launcher gone, the
        // icons asked for again.
        bool reinstalled, hidden, iconsAsked;
    };
    const Case cases[] = {
        {"waking", "/org/freedesktop/login1", manager, "PrepareForSleep", {false}, true, false, true},
        {"the screens asleep", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged", {true},
         false, true, false},
        {"GNOME's screens asleep", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", "ActiveChanged", {true}, false,
         true, false},
        {"the session locked", session, "org.freedesktop.login1.Session", "Lock", {}, false, true, false},
        {"the session left", session, "org.freedesktop.DBus.Properties", "PropertiesChanged",
         {"org.freedesktop.login1.Session", QVariantMap{{"Active", false}}, QStringList{}}, false, true, false},
        {"the colour scheme", "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings", "SettingChanged",
         {"org.freedesktop.appearance", "color-scheme", QVariant::fromValue(QDBusVariant(1u))}, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!launcher->visible())
            launcher->present(Presentation::standard);
        clock.advance(1);
        ASSERT_TRUE(launcher->visible());
        QTest::qWait(20);
        hotKeyCalls->clear();
        *keys = 0;
        peer.emitSignal(c.path, c.interface, c.member, c.arguments);
        const auto arrived = [&] {
            return (!c.reinstalled || hotKeyCalls->contains("install")) && (!c.hidden || !launcher->visible())
                && (!c.iconsAsked || *keys > 0);
        };
        EXPECT_TRUE(QTest::qWaitFor(arrived, 10000));
        QTest::qWait(50);
        EXPECT_EQ(hotKeyCalls->contains("install"), c.reinstalled);
        EXPECT_EQ(!launcher->visible(), c.hidden);
    }
    quit();
    QDBusConnection::disconnectFromBus("launcher-session");
    QDBusConnection::disconnectFromBus("launcher-system");
}

// ---- The focus leaving the panel ----

class LauncherResignKey : public LauncherEvents {
protected:
    void SetUp() override
    {
        LauncherEvents::SetUp();
        m_other.setWindowTitle(QStringLiteral("another window"));
        m_other.resize(200, 100);
    }

    // The panel has the keyboard, as after a presentation on a desktop.
    void makeKey()
    {
        QWindow* window = panel().windowHandle();
        window->requestActivate();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == window; }, 5000));
    }

    void focusElsewhere()
    {
        m_other.show();
        m_other.activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == m_other.windowHandle(); }, 5000));
    }

    QWidget m_other;
};

TEST_F(LauncherResignKey, AnotherWindowTakingTheFocusHidesTheLauncherUnlessItIsBusy)
{
    struct Case {
        const char* name;
        std::function<void()> during; // after the focus left, before the check
        bool dismissed;
    };
    const auto nothing = [] {};
    const Case cases[] = {
        {"another window", nothing, true},
        {"a dialog up", [this] { stage().setDialog(true); }, false},
        {"a modal window up", [this] { application.modal = true; }, false},
        {"a pinch under way", [this] { launcher->gestured({false, 0.2, false, false}); }, false},
        {"the focus back within 0.1 s", [this] {
             clock.advance(0.05);
             makeKey();
         }, false},
        {"hidden meanwhile", [this] { launcher->dismiss(Dismissal::immediate); }, false},
    };
    launchHidden();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stage().setDialog(false);
        application.modal = false;
        launcher->present(Presentation::standard);
        clock.advance(1);
        makeKey();
        focusElsewhere();
        c.during();
        const qint64 transition = launcher->transition();
        clock.advance(0.09);
        EXPECT_EQ(launcher->transition(), transition);
        clock.advance(0.02);
        EXPECT_EQ(launcher->transition() == transition + 1 && !launcher->visible(), c.dismissed);
        stage().setDialog(false);
        application.modal = false;
        launcher->gestured({false, 0, true, false});
        launcher->dismiss(Dismissal::immediate);
        clock.advance(1);
    }
}

// Holds each tile drag open while `during` runs, then ends it with nothing dropped.
class HeldDrags final : public DragRunner {
public:
    std::function<void()> during;
    int runs = 0;

    Qt::DropAction run(QDrag* drag, Qt::DropActions) override
    {
        ++runs;
        if (during)
            during();
        drag->deleteLater();
        return Qt::IgnoreAction;
    }
};

TEST_F(LauncherResignKey, ADragUnderWayKeepsTheLauncherUpAndThePinchWaits)
{
    HeldDrags drags;
    adjustServices = [&](Launcher::Services& services) { services.stage.drags = &drags; };
    launchHidden();
    launcher->present(Presentation::standard);
    clock.advance(1);
    makeKey();

    bool checked = false;
    drags.during = [&] {
        EXPECT_TRUE(launcher->editingLayout());
        // An outward pinch changes nothing while the tile is held.
        launcher->gestured({false, 0.5, false, false});
        EXPECT_FALSE(launcher->gestureInward());
        EXPECT_NEAR(panel().alpha(), 1.0, kOpacityStep);
        // Another window takes the keyboard: the launcher stays.
        focusElsewhere();
        clock.advance(0.2);
        checked = stage().drag() && launcher->visible();
    };
    // A press on the first application's icon that moves on becomes a tile drag.
    QString id;
    for (const Tile& tile : launcher->library().file().layout.grid.pages.value(0)) {
        if (!tile.isFolder()) {
            id = tile.id;
            break;
        }
    }
    const TileView* view = stage().activeBoard()->view(id);
    ASSERT_TRUE(view);
    const QPoint at = stage().mapFromScene(view->mapToScene(view->iconRect().center()));
    QTest::mousePress(stage().viewport(), Qt::LeftButton, {}, at);
    QTest::mouseMove(stage().viewport(), at + QPoint(8, 0));
    QTest::mouseRelease(stage().viewport(), Qt::LeftButton, {}, at + QPoint(8, 0));
    ASSERT_EQ(drags.runs, 1);
    EXPECT_TRUE(checked);
    EXPECT_FALSE(stage().drag());
    EXPECT_TRUE(launcher->visible());
    EXPECT_FALSE(launcher->editingLayout());
}

// The launcher's own answers, with a menu of one item in place of its context menu; `whileUp`
// runs while that menu is open, then the menu closes.
struct MenuHost final : LauncherActions {
    Launcher& launcher;
    std::function<void()> whileUp;

    explicit MenuHost(Launcher& host) : launcher(host) {}
    QObject* hostObject() override { return &launcher; }
    void dismiss(Dismissal dismissal) override { launcher.dismiss(dismissal); }
    void launch(const AppEntry&, const std::optional<AppCopy>&) override {}
    void showInFinder(const AppEntry&) override {}
    void showSettings() override {}
    void confirmRemoval(const Tile&) override {}
    void editAlias(const Tile&) override {}
    std::unique_ptr<QMenu> menu(const std::optional<Tile>&, Stage&) override
    {
        auto menu = std::make_unique<QMenu>();
        menu->addAction(QStringLiteral("Item"));
        QMenu* shown = menu.get();
        QTimer::singleShot(50, shown, [this, shown] {
            whileUp();
            shown->close();
        });
        return menu;
    }
};

TEST_F(LauncherResignKey, AnOpenContextMenuKeepsTheLauncherUp)
{
    launchHidden();
    launcher->present(Presentation::standard);
    clock.advance(1);
    makeKey();
    MenuHost host(*launcher);
    stage().setHost(&host);
    bool checked = false;
    host.whileUp = [&] {
        // The menu has the keyboard; then another window takes it while the menu is still up.
        focusElsewhere();
        clock.advance(0.2);
        checked = stage().hasMenu() && launcher->visible();
    };
    stage().showMenu(std::nullopt, QPointF(300, 300));
    stage().setHost(launcher.get());
    EXPECT_TRUE(checked);
    EXPECT_TRUE(launcher->visible());
    clock.advance(1);
    EXPECT_TRUE(launcher->visible());
}

// ---- The pinch hand-off ----

struct PinchCase {
    const char* name;
    bool shownBefore;
    QList<PinchEvent> events;
    bool visible;
    double alpha;
    double zoom;
    std::optional<bool> gesture;
};

TEST_F(LauncherEvents, ThePinchHandOffFollowsTheFingersAndEndsEachWay)
{
    const double atHalf = 0.5 * 0.13 + 1;
    const PinchCase cases[] = {
        {"inward by 0.02", false, {{true, 0.02, false, false}}, false, 1, 1, std::nullopt},
        {"outward while hidden", false, {{false, 0.4, false, false}}, false, 1, 1, std::nullopt},
        {"inward while shown", true, {{true, 0.4, false, false}}, true, 1, 1, std::nullopt},
        {"an end without a gesture", false, {{true, 0.9, true, true}}, false, 1, 1, std::nullopt},
        {"inward under way", false, {{true, 0.3, false, false}, {true, 0.5, false, false}}, true, 0.5, atHalf, true},
        {"inward back to nothing", false, {{true, 0.3, false, false}, {true, 0, false, false}}, true, 0, 1.13, true},
        {"the gesture's direction holds", false, {{true, 0.3, false, false}, {false, 0.6, false, false}}, true, 0.6,
         0.4 * 0.13 + 1, true},
        {"outward under way", true, {{false, 0.5, false, false}}, true, 0.5, atHalf, false},
        {"outward all the way", true, {{false, 0.2, false, false}, {false, 1, false, false}}, true, 0, 1.13, false},
        {"inward, committed", false, {{true, 0.3, false, false}, {true, 0.6, true, true}}, true, 1, 1, std::nullopt},
        {"inward, not committed", false, {{true, 0.3, false, false}, {true, 0.3, true, false}}, false, 0.3, 1,
         std::nullopt},
        {"outward, committed", true, {{false, 0.3, false, false}, {false, 0.6, true, true}}, false, 0.7, 1, std::nullopt},
        {"outward, not committed", true, {{false, 0.3, false, false}, {false, 0.3, true, false}}, true, 1, 1,
         std::nullopt},
    };
    launchHidden();
    for (const PinchCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.shownBefore) {
            launcher->present(Presentation::standard);
            clock.advance(1);
        }
        for (const PinchEvent& event : c.events)
            launcher->gestured(event);
        EXPECT_EQ(launcher->visible(), c.visible);
        EXPECT_NEAR(panel().alpha(), c.alpha, kOpacityStep);
        EXPECT_DOUBLE_EQ(zoom(), c.zoom);
        EXPECT_EQ(launcher->gestureInward(), c.gesture);
        if (c.visible && !c.gesture && c.events.size() > 1) {
            // Settled shown: the panel has the focus and the stage fades the rest of the way.
            EXPECT_EQ(application.calls.value(application.calls.size() - 1), "activateWindow");
            const double from = int((c.events.first().inward ? 0.3 : 0.7) * 255) / 255.0;
            EXPECT_EQ(animations(stage().layer()), QStringList({QStringLiteral("visibility: %1 > 1 in 0.13").arg(from)}));
        }
        // Ready for the next row: hidden, at rest.
        launcher->gestured({true, 0, true, false});
        launcher->dismiss(Dismissal::immediate);
        clock.advance(1);
        panel().setAlpha(1);
        EXPECT_TRUE(stage().main()->layerTransform().isIdentity());
    }
}

TEST_F(LauncherEvents, WithMotionOffThePanelFadesWithoutZooming)
{
    launchHidden();
    launcher->library().configure([](Preferences& preferences) { preferences.floatMotion = false; });
    launcher->gestured({true, 0.3, false, false});
    launcher->gestured({true, 0.45, false, false});
    EXPECT_NEAR(panel().alpha(), 0.45, kOpacityStep);
    EXPECT_TRUE(stage().main()->layerTransform().isIdentity());
}

TEST_F(LauncherEvents, ThePinchWaitsWhileADialogAModalWindowIsUp)
{
    launchHidden();
    stage().setDialog(true);
    launcher->gestured({true, 0.3, false, false});
    EXPECT_FALSE(launcher->visible());
    stage().setDialog(false);
    application.modal = true;
    launcher->gestured({true, 0.3, false, false});
    EXPECT_FALSE(launcher->visible());
    EXPECT_FALSE(launcher->gestureInward());
}

TEST_F(LauncherEvents, ARefusedPresentationEndsTheGestureAndKeepsTheWish)
{
    // Before the library is ready: the wish to show is kept, and the first scan shows the launcher.
    launch({"--background"});
    launcher->gestured({true, 0.3, false, false});
    EXPECT_FALSE(launcher->gestureInward());
    EXPECT_FALSE(launcher->visible());
    EXPECT_TRUE(launcher->wantVisible());
    awaitReady();
    EXPECT_TRUE(launcher->visible());
    EXPECT_EQ(panel().alpha(), 1.0);
    // The rest of that pinch changes nothing.
    launcher->gestured({true, 0.6, false, false});
    launcher->gestured({true, 0.6, true, true});
    EXPECT_TRUE(launcher->visible());
    EXPECT_EQ(panel().alpha(), 1.0);
    quit();

    // Without a screen nothing comes up at all.
    launchHidden();
    screens.rects.clear();
    launcher->gestured({true, 0.3, false, false});
    EXPECT_FALSE(launcher->gestureInward());
    EXPECT_FALSE(launcher->visible());
    EXPECT_FALSE(panel().isVisible());
}

// Through the triggers: an inward pinch of four fingers on a touchpad brings the launcher up, its
// opacity following the fingers, and the lift past the commit settles it shown.
TEST_F(LauncherEvents, AnInwardPinchOnATouchpadShowsTheLauncher)
{
    test::FakeMultitouch* pad = nullptr;
    adjustServices = [&](Launcher::Services& services) {
        auto multitouch = std::make_unique<test::FakeMultitouch>();
        multitouch->devices = QList<Multitouch::Device>{7};
        pad = multitouch.get();
        services.multitouch = std::move(multitouch);
    };
    launchHidden();
    launcher->library().configure([](Preferences& preferences) { preferences.pinch = 4; });
    ASSERT_TRUE(launcher->triggers().pinchOK());

    // The frames come from the pad's own thread, one by one; the recognizer's reports reach the
    // launcher, and the panel's opacity follows them until it is past the commit.
    QList<double> alphas;
    double radius = 0.30;
    double time = 20.0;
    for (int step = 0; step <= 30 && alphas.value(alphas.size() - 1) <= 0.48; ++step) {
        radius = 0.30 - 0.004 * step;
        time = 20.0 + step / 60.0;
        std::thread reader([&] { pad->send(7, test::ring(4, radius), time); });
        reader.join();
        test::spin(10);
        if (launcher->visible())
            alphas.append(panel().alpha());
    }
    ASSERT_GE(alphas.size(), 3);
    EXPECT_TRUE(std::is_sorted(alphas.cbegin(), alphas.cend()));
    EXPECT_LT(alphas.first(), 0.48);
    EXPECT_GT(alphas.last(), 0.48);
    EXPECT_LT(alphas.last(), 1.0);
    EXPECT_TRUE(launcher->gestureInward().value_or(false));
    EXPECT_NEAR(zoom(), (1 - alphas.last()) * 0.13 + 1, kOpacityStep);

    // One finger lifts: the gesture ends past the commit and the launcher stays.
    std::thread lift([&] {
        QList<test::Contact> three = test::ring(4, radius);
        three.removeLast();
        pad->send(7, three, time + 1 / 60.0);
    });
    lift.join();
    ASSERT_TRUE(test::waitUntil([&] { return !launcher->gestureInward(); }));
    EXPECT_TRUE(launcher->visible());
    EXPECT_EQ(panel().alpha(), 1.0);
    EXPECT_TRUE(stage().main()->layerTransform().isIdentity());
}

}
