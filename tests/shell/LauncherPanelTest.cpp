// Presenting and dismissing the launcher panel: which screen, which animations, in which order
// the panel comes and goes, and what it tells the frame report.
#include "LauncherTesting.h"
#include "support/ModelPrinting.h"

#include "platform/System.h"
#include "shell/LauncherPanel.h"
#include "updater/UpdateController.h"
#include "view/Board.h"
#include "view/Motion.h"
#include "view/QueryBar.h"
#include "view/Stage.h"

#include <QAction>
#include <QBackingStore>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QWindow>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using namespace tessera;
using tessera::test::LauncherTest;

namespace {

using Dismissal = Launcher::Dismissal;

// The two screens stand side by side: the second begins at x 1280, where the first ends. Their
// sizes differ too, so a panel's geometry alone tells which screen was taken.
const QRect kFirst(0, 0, 1280, 800);
const QRect kSecond(1280, 0, 1920, 1080);

// One row for the choice of a screen. Both mainScreen and chosen are indexes into frames. An empty
// pointer or mainScreen means that it is unknown, and an empty chosen means that there is no
// screen to take.
struct ScreenCase {
    const char* name;
    qint64 preference;
    QList<QRect> frames;
    std::optional<QPoint> pointer;
    std::optional<qsizetype> mainScreen;
    std::optional<qsizetype> chosen;
};

// The choice is a plain function of its four arguments, so no launcher is started. Preference 0
// takes the screen under the pointer, then the main screen, then index 0. Preference 1 takes index
// 0 whatever the pointer says, and 2 takes the main screen or else index 0. The row with main
// screen 5 has only two frames, so that index is out of range and the answer falls back to 0.
TEST(LauncherScreen, FollowsThePreferenceThePointerAndTheMainScreen)
{
    // x 1500 lies between 1280 and 3199, so this point is on the second screen only; (-50, -50) is
    // left of and above both.
    const QPoint onSecond(1500, 400);
    const QPoint nowhere(-50, -50);
    const ScreenCase cases[] = {
        {"pointer on the second", 0, {kFirst, kSecond}, onSecond, 0, 1},
        {"pointer on the first", 0, {kFirst, kSecond}, QPoint(10, 10), 1, 0},
        {"pointer off every screen, main second", 0, {kFirst, kSecond}, nowhere, 1, 1},
        {"pointer unknown, no main screen", 0, {kFirst, kSecond}, std::nullopt, std::nullopt, 0},
        {"primary, pointer on the second", 1, {kFirst, kSecond}, onSecond, 1, 0},
        {"active, main second", 2, {kFirst, kSecond}, QPoint(10, 10), 1, 1},
        {"active, no main screen", 2, {kFirst, kSecond}, onSecond, std::nullopt, 0},
        {"active, main screen gone", 2, {kFirst, kSecond}, onSecond, 5, 0},
        {"another value acts as the pointer", 7, {kFirst, kSecond}, onSecond, 0, 1},
        {"no screens", 1, {}, onSecond, 0, std::nullopt},
    };
    for (const ScreenCase& screen : cases) {
        SCOPED_TRACE(screen.name);
        EXPECT_EQ(Launcher::chooseScreen(screen.preference, screen.frames, screen.pointer, screen.mainScreen),
                  screen.chosen);
    }
}

// The screen is chosen again at each presentation. The start shows the panel under the pointer at
// (1500, 400), and after the preference becomes 1 the next presentation moves it to the first
// screen, though the pointer has not moved.
TEST_F(LauncherTest, ThePanelCoversTheChosenScreen)
{
    screens.rects = {kFirst, kSecond};
    screens.pointerAt = QPoint(1500, 400);
    launch();
    awaitReady();
    LauncherPanel& panel = launcher->panel();
    EXPECT_EQ(panel.geometry(), kSecond);
    // The panel has to go first, because a presentation while the launcher is visible changes
    // nothing.
    launcher->dismiss(Dismissal::immediate);

    launcher->library().configure([](Preferences& preferences) { preferences.screen = 1; });
    launcher->present(Launcher::Presentation::standard);
    EXPECT_EQ(panel.geometry(), kFirst);
    EXPECT_EQ(launcher->stage().size(), kFirst.size());
}

// The pointer at (10, 10) is outside the only screen, so the result cannot come from it. The
// counter is read once at the end and so covers the start as well as the three presentations in
// the loop.
TEST_F(LauncherTest, OneScreenIsTakenWithoutAskingForThePointerOrTheMainScreen)
{
    screens.rects = {kSecond};
    screens.pointerAt = QPoint(10, 10);
    launch();
    awaitReady();
    for (const qint64 preference : {0, 1, 2}) {
        SCOPED_TRACE(preference);
        launcher->dismiss(Dismissal::immediate);
        launcher->library().configure([preference](Preferences& preferences) { preferences.screen = preference; });
        launcher->present(Launcher::Presentation::standard);
        EXPECT_EQ(launcher->panel().geometry(), kSecond);
    }
    EXPECT_EQ(screens.asked, 0);
}

// A background start leaves the launcher hidden, so the presentation below is its first and the
// transition count goes from 0 to 1.
TEST_F(LauncherTest, APresentationBringsThePanelUpWithItsAnimations)
{
    launch({"--background"});
    awaitReady();
    // Calls made during the start are set aside by their number, so that the comparison further
    // down sees only what the presentation itself asked for.
    const QStringList before = application.calls;
    launcher->present(Launcher::Presentation::standard);

    LauncherPanel& panel = launcher->panel();
    Stage& stage = launcher->stage();
    EXPECT_TRUE(launcher->visible());
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.alpha(), 1.0);
    EXPECT_FALSE(panel.ignoresMouse());
    // The panel's own flag and the window's flag must agree: the first is the launcher's record,
    // the second is what the platform window goes by when it takes or passes on input.
    EXPECT_FALSE(panel.windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_EQ(panel.windowTitle(), "Tessera");
    EXPECT_TRUE(panel.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(panel.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(stage.live());
    EXPECT_TRUE(stage.search()->hasFieldEditor());
    EXPECT_EQ(launcher->transition(), 1);
    EXPECT_EQ(launcher->activationTime(), clock.now());
    // The two animations sit on different layers and differ in length: the whole stage fades in
    // over 0.17 seconds while its main part shrinks from 1.095 to its true size over 0.25.
    EXPECT_EQ(animations(stage.layer()), QStringList({"visibility: 0 > 1 in 0.17"}));
    EXPECT_EQ(animations(stage.main()), QStringList({"zoom: x1.095 > x1 in 0.25"}));
    EXPECT_EQ(application.calls.mid(before.size()), QStringList({"activateWindow"}));

    // 0.3 seconds is longer than both 0.17 and 0.25, so both animations must be over and removed,
    // with no scale left behind on the main layer.
    clock.advance(0.3);
    EXPECT_TRUE(animations(stage.layer()).isEmpty());
    EXPECT_TRUE(animations(stage.main()).isEmpty());
    EXPECT_TRUE(stage.main()->layerTransform().isIdentity());
}

// The time travels from the hot key's event through the toggle to the window's activation. The odd
// value 4242 makes it recognisable in the call list, where a presentation without a time leaves a
// bare "activateWindow".
TEST_F(LauncherTest, TheHotKeysTimeActivatesThePanel)
{
    launch({"--background"});
    awaitReady();
    ASSERT_TRUE(hotKeys->handler);
    hotKeys->handler(HotKeys::Event{{Triggers::kSignature, Triggers::kShortcutID}, 4242});
    // The toggle runs on the next turn of the event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return launcher->visible(); }, 5000));
    EXPECT_EQ(application.calls.last(), "activateWindow 4242");
}

// The states in which a call to present must not start a new presentation at once.
enum class Situation { visible, beforeReady, withoutScreen };

// The last three fields are what the launcher must report after the call to present. A wish to
// show (wantVisible) is kept only where it can still be met later.
struct PresentCase {
    const char* name;
    Situation situation;
    bool visible;
    bool wantVisible;
    qint64 transition;
};

// GoogleTest finds this overload through the namespace of its argument, so it has to stay beside
// the type. Without it a failing row would be printed as raw bytes.
void PrintTo(const PresentCase& present, std::ostream* out)
{
    *out << present.name;
}

// The first row expects transition 1 because its setup has already presented once; the other two
// have never shown, so they stay at 0. Only the launcher that is not ready yet remembers the wish.
const PresentCase kPresents[] = {
    {"while visible", Situation::visible, true, false, 1},
    {"before the library is ready", Situation::beforeReady, false, true, 0},
    {"without a screen", Situation::withoutScreen, false, false, 0},
};

class LauncherPresent : public LauncherTest, public ::testing::WithParamInterface<PresentCase> {};

TEST_P(LauncherPresent, ChangesNothingItShouldNot)
{
    const PresentCase& present = GetParam();
    launch({"--background"});
    // The early row skips this wait on purpose, so that its call to present comes before the
    // library has loaded.
    if (present.situation != Situation::beforeReady)
        awaitReady();
    if (present.situation == Situation::visible)
        presentAndSettle();
    // The screens vanish only after the library is ready, so the missing screen is the one thing
    // that can stop this presentation.
    if (present.situation == Situation::withoutScreen)
        screens.rects.clear();
    // Past the two seconds in which the library refuses a refresh of its own.
    clock.advance(3);
    // Taken after the clock has moved and just before the call, so that a difference afterwards
    // can come only from the presentation.
    const bool scanning = launcher->library().scanning();

    launcher->present(Launcher::Presentation::standard);

    EXPECT_EQ(launcher->visible(), present.visible);
    EXPECT_EQ(launcher->panel().isVisible(), present.visible);
    EXPECT_EQ(launcher->wantVisible(), present.wantVisible);
    EXPECT_EQ(launcher->transition(), present.transition);
    // Only the refresh of a wish to show starts a scan; a visible launcher starts none.
    EXPECT_EQ(launcher->library().scanning(), scanning);
    // The remembered wish is carried out as soon as the library is ready, with no second call to
    // present.
    if (present.situation == Situation::beforeReady) {
        awaitReady();
        EXPECT_TRUE(launcher->visible());
    }
}

INSTANTIATE_TEST_SUITE_P(Presents, LauncherPresent, ::testing::ValuesIn(kPresents));

// The two motion fields are inputs: floatMotion is the launcher's own preference and reduceMotion
// the system's setting. The two lists are the animations expected right after the dismissal, empty
// where the panel goes at once.
struct DismissCase {
    const char* name;
    bool floatMotion;
    bool reduceMotion;
    Dismissal dismissal;
    // The panel is out before the dismissal returns.
    bool atOnce;
    QStringList layer;
    QStringList main;
};

void PrintTo(const DismissCase& dismiss, std::ostream* out)
{
    *out << dismiss.name;
}

// Animations run only when three things agree: the caller asks for them, the preference allows
// them and the system does not reduce motion. Each later row changes just one of these and must
// end the same way.
const DismissCase kDismissals[] = {
    {"animated", true, false, Dismissal::animated, false, {"visibility: 1 > 0 in 0.15 kept"}, {"zoom: x1 > x1.06 in 0.16"}},
    {"immediate", true, false, Dismissal::immediate, true, {}, {}},
    {"motion off", false, false, Dismissal::animated, true, {}, {}},
    {"reduce motion", true, true, Dismissal::animated, true, {}, {}},
};

class LauncherDismiss : public LauncherTest, public ::testing::WithParamInterface<DismissCase> {};

// Both ways out must reach the same final state. The checks before the wait hold from the moment
// of the call, those after it once the finish step has run.
TEST_P(LauncherDismiss, OrdersThePanelOutNowOrAfterItsAnimations)
{
    const DismissCase& dismiss = GetParam();
    launch({"--background"});
    awaitReady();
    launcher->library().configure([&](Preferences& preferences) { preferences.floatMotion = dismiss.floatMotion; });
    System::overrideReduceMotion(dismiss.reduceMotion);
    // The opening animations have to be over before the dismissal, or they would mix into the
    // lists compared below.
    presentAndSettle();
    // A save waits: the finish step writes it.
    launcher->library().remember(0);
    launcher->library().configure([](Preferences& preferences) { preferences.showLabels = false; });
    // Without this precondition the later check that no save is pending would prove nothing.
    ASSERT_TRUE(launcher->library().savePending());
    LauncherPanel& panel = launcher->panel();
    Stage& stage = launcher->stage();
    application.calls.clear();

    launcher->dismiss(dismiss.dismissal);

    EXPECT_FALSE(launcher->visible());
    EXPECT_FALSE(launcher->showingInitially());
    // The panel stops taking the mouse at once, even while it is still fading, so a click during
    // the fade does not land on a launcher that is already dismissed.
    EXPECT_TRUE(panel.ignoresMouse());
    EXPECT_TRUE(panel.windowHandle()->flags().testFlag(Qt::WindowTransparentForInput));
    // The count rises for a dismissal too: 1 was the presentation, 2 is this one.
    EXPECT_EQ(launcher->transition(), 2);
    EXPECT_EQ(animations(stage.layer()), dismiss.layer);
    EXPECT_EQ(animations(stage.main()), dismiss.main);
    EXPECT_EQ(panel.isVisible(), !dismiss.atOnce);
    EXPECT_EQ(stage.live(), !dismiss.atOnce);
    if (!dismiss.atOnce) {
        // The clock stops a millisecond short of the delay, where the panel must still be up, and
        // the last millisecond then brings the finish step. This pins the delay from both sides.
        clock.advance(Launcher::kFinishDelay - 0.001);
        EXPECT_TRUE(panel.isVisible());
        clock.advance(0.001);
    }
    EXPECT_FALSE(panel.isVisible());
    EXPECT_FALSE(stage.live());
    EXPECT_TRUE(animations(stage.layer()).isEmpty());
    EXPECT_TRUE(animations(stage.main()).isEmpty());
    EXPECT_FALSE(launcher->library().savePending());
    EXPECT_EQ(application.calls, QStringList({"hide"}));
    // A second dismissal has nothing to do.
    launcher->dismiss(dismiss.dismissal);
    // Had the second call counted as a dismissal, the transition would now be 3.
    EXPECT_EQ(launcher->transition(), 2);
}

INSTANTIATE_TEST_SUITE_P(Dismissals, LauncherDismiss, ::testing::ValuesIn(kDismissals));

// A dismissal leaves a finish step waiting on the clock. If that step still acted after a new
// presentation, it would take away a panel that the user has just called back.
TEST_F(LauncherTest, TwoTogglesWithinTheFinishDelayShowTheLauncherAgain)
{
    launch();
    awaitReady();
    // One second outlasts the opening animations of the start, so that those seen later belong to
    // the second presentation.
    clock.advance(1);
    Stage& stage = launcher->stage();
    // An active search marks the old view; its absence after the second toggle shows that the
    // stage was reset.
    QTest::keyClicks(stage.search()->editor(), "no");
    ASSERT_TRUE(stage.isSearching());

    launcher->toggle();
    EXPECT_FALSE(launcher->visible());
    clock.advance(0.1);
    launcher->toggle();
    EXPECT_TRUE(launcher->visible());
    // The start made 1, the first toggle's dismissal 2 and the second toggle's presentation 3.
    EXPECT_EQ(launcher->transition(), 3);
    // The view started afresh: the old fade-out is gone, the search is empty.
    EXPECT_EQ(animations(stage.layer()), QStringList({"visibility: 0 > 1 in 0.17"}));
    EXPECT_FALSE(stage.isSearching());

    // The first dismissal's finish step comes and does nothing.
    clock.advance(0.1);
    EXPECT_TRUE(launcher->panel().isVisible());
    EXPECT_TRUE(stage.live());
    EXPECT_FALSE(launcher->panel().ignoresMouse());
    // A further second shows that the finish step was dropped and not merely put off.
    clock.advance(1);
    EXPECT_TRUE(launcher->panel().isVisible());
}

// The dialog is cleared before the modal window is set, so each of the two is seen to hold the
// toggle back by itself.
TEST_F(LauncherTest, TogglingWaitsWhileADialogOrModalWindowIsUp)
{
    launch();
    awaitReady();
    launcher->setDialog(true);
    launcher->toggle();
    EXPECT_TRUE(launcher->visible());
    launcher->setDialog(false);
    application.modal = true;
    launcher->toggle();
    EXPECT_TRUE(launcher->visible());
    EXPECT_TRUE(launcher->editingLayout());
    application.modal = false;
    // The answer follows the application's modal state directly; no call to the launcher is needed
    // to end the editing.
    EXPECT_FALSE(launcher->editingLayout());
    launcher->toggle();
    EXPECT_FALSE(launcher->visible());
}

// Moving a visible launcher to another screen differs from presenting it: the geometry changes,
// but page and search text stay and no zoom runs.
TEST_F(LauncherTest, RepositionKeepsTheSearchAndThePage)
{
    // Two pages of tiles at the smallest grid.
    launch();
    awaitReady();
    launcher->library().update([](ArrangementState& layout) { layout.size = GridSize{4, 3}; });
    Stage& stage = launcher->stage();
    // A grid of 4 by 3 holds 12 tiles a page, so the test needs more than 12 items to have a
    // second page to turn to.
    ASSERT_GE(stage.board()->pages().size(), 2);
    stage.pageTo(1, Stage::Input::pointer);
    // The page turn has to finish first, so that an animation seen after the move could come only
    // from the move.
    clock.advance(1);
    ASSERT_EQ(stage.board()->page(), 1);

    // The new screen differs in size and not only in place, so the stage has to keep its page
    // through a change of size.
    const QRect moved(0, 0, 1024, 768);
    screens.rects = {moved};
    launcher->reposition();
    EXPECT_EQ(launcher->panel().geometry(), moved);
    EXPECT_EQ(stage.screen(), QGuiApplication::primaryScreen());
    EXPECT_EQ(stage.board()->page(), 1);
    EXPECT_TRUE(animations(stage.main()).isEmpty());

    QTest::keyClicks(stage.search()->editor(), "a");
    screens.rects = {kFirst};
    launcher->reposition();
    EXPECT_EQ(launcher->panel().geometry(), kFirst);
    EXPECT_EQ(stage.search()->text(), "a");

    // Hidden, it places nothing.
    launcher->dismiss(Dismissal::immediate);
    // The screen changes while the launcher is hidden, and the panel keeps its old place. The next
    // presentation chooses a screen anyway.
    screens.rects = {moved};
    launcher->reposition();
    EXPECT_EQ(launcher->panel().geometry(), kFirst);
}

// The first three flags describe the moment of the dismissal; hides says whether the application
// as a whole is then asked to hide.
struct HideCase {
    const char* name;
    bool active;
    bool updateWindow;
    bool dialog;
    bool hides;
};

void PrintTo(const HideCase& hide, std::ostream* out)
{
    *out << hide.name;
}

// The application hides only in the first row. Each other row changes one condition, so each is
// seen to be enough to prevent it.
const HideCase kHides[] = {
    {"active and alone", true, false, false, true},
    {"not active", false, false, false, false},
    {"update window up", true, true, false, false},
    {"dialog up", true, false, true, false},
};

class LauncherHide : public LauncherTest, public ::testing::WithParamInterface<HideCase> {};

TEST_P(LauncherHide, TheApplicationHidesAfterADismissalOnlyWhenActiveAndAlone)
{
    const HideCase& hide = GetParam();
    launch();
    awaitReady();
    if (hide.updateWindow)
        launcher->updater().show(UpdateController::Activation::none);
    application.active = hide.active;
    launcher->setDialog(hide.dialog);
    application.calls.clear();
    // The hiding belongs to the finish step, which an immediate dismissal runs before it returns,
    // so no clock has to move. A toggle would not do here, since an open dialog holds it back.
    launcher->dismiss(Dismissal::immediate);
    EXPECT_EQ(application.calls.contains("hide"), hide.hides);
}

INSTANTIATE_TEST_SUITE_P(Hides, LauncherHide, ::testing::ValuesIn(kHides));

TEST_F(LauncherTest, APresentationUnhidesTheApplicationWithoutActivatingIt)
{
    launch();
    awaitReady();
    launcher->dismiss(Dismissal::immediate);
    ASSERT_TRUE(application.hiddenWindows);
    application.calls.clear();
    launcher->present(Launcher::Presentation::standard);
    // The whole list is compared, so the order counts: the application is unhidden before the
    // panel's window is activated, and no further call may appear.
    EXPECT_EQ(application.calls, QStringList({"unhide", "activateWindow"}));
}

// An interactive presentation puts the panel up fully transparent. Unlike the standard one it
// starts no animation and does not activate the window.
TEST_F(LauncherTest, AnInteractivePresentationWaitsForTheGesture)
{
    launch({"--background"});
    awaitReady();
    application.calls.clear();
    launcher->present(Launcher::Presentation::interactive);
    LauncherPanel& panel = launcher->panel();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.alpha(), 0.0);
    EXPECT_TRUE(animations(launcher->stage().layer()).isEmpty());
    EXPECT_TRUE(animations(launcher->stage().main()).isEmpty());
    EXPECT_TRUE(application.calls.isEmpty());
}

// One line of the frame report, within the patience; nothing when none came.
std::optional<qint64> readReport(int descriptor)
{
    QByteArray line;
    // The launcher paints in this same process, so the wait has to keep the event loop turning. A
    // plain blocking read would hold up the very paint that it waits for.
    const bool arrived = QTest::qWaitFor(
        [&] {
            pollfd ready{descriptor, POLLIN, 0};
            // With a timeout of 0 the poll only looks and returns, which hands control back to the
            // event loop between tries.
            if (::poll(&ready, 1, 0) <= 0)
                return false;
            char c = 0;
            // Reading one byte at a time stops right at the line's end, so a later report stays in
            // the pipe for the next call.
            while (::read(descriptor, &c, 1) == 1 && c != '\n')
                line += c;
            return true;
        },
        5000);
    if (!arrived)
        return std::nullopt;
    bool ok = false;
    const qint64 value = line.toLongLong(&ok);
    // If the writing end closes before a report comes, the line is empty, the conversion fails and
    // the caller gets nothing instead of a 0.
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

TEST_F(LauncherTest, EachPresentationReportsItsFirstPaint)
{
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    frameDescriptor = ends[1];
    // Taken before the launch from the same clock that the reports use, so the first value must
    // lie between this one and the present.
    const qint64 started = FrameReport::now();
    launch();
    ::close(ends[1]);
    awaitReady();
    const std::optional<qint64> first = readReport(ends[0]);
    ASSERT_TRUE(first);
    EXPECT_GT(*first, started);
    EXPECT_LE(*first, FrameReport::now());
    EXPECT_FALSE(launcher->panel().frameReportPending());

    // Later paints of the same presentation report nothing.
    launcher->stage().viewport()->repaint();
    QCoreApplication::processEvents();
    pollfd quiet{ends[0], POLLIN, 0};
    // A result of 0 means more than that no bytes wait: a closed writing end would also wake the
    // poll, so the report is still open for the next presentation.
    EXPECT_EQ(::poll(&quiet, 1, 0), 0);

    launcher->dismiss(Dismissal::immediate);
    launcher->present(Launcher::Presentation::standard);
    const std::optional<qint64> second = readReport(ends[0]);
    ASSERT_TRUE(second);
    EXPECT_GT(*second, *first);
    ::close(ends[0]);
}

// Work handed over here runs once in either case. When the start shows, it is held until the first
// paint; a background start has no such paint to wait for, so it runs during the call itself.
TEST_F(LauncherTest, WorkAfterTheFirstFrameWaitsForItOnlyWhenTheStartShows)
{
    struct Case {
        QStringList arguments;
        bool shows;
    };
    const Case cases[] = {{{}, true}, {{"--background"}, false}};
    for (const Case& start : cases) {
        SCOPED_TRACE(start.arguments.join(' ').toStdString());
        launch(start.arguments);
        int runs = 0;
        launcher->afterFirstFrame([&runs] { ++runs; });
        EXPECT_EQ(runs, start.shows ? 0 : 1);
        awaitReady();
        if (start.shows) {
            EXPECT_TRUE(QTest::qWaitFor([&runs] { return runs > 0; }, 5000));
            // Later frames run it no more.
            launcher->stage().viewport()->repaint();
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(runs, 1);
        // The callback holds a reference to this round's counter, so the launcher ends before the
        // counter goes out of scope, and the next row starts a new one.
        quit();
    }
}

// The memory for the first frame has to exist before the paint. The test notes its address right
// after the presentation and compares it once the frame is out.
TEST_F(LauncherTest, TheFirstFramePaintsIntoThePictureMadeAheadAtThePanelsSize)
{
    launch({"--background"});
    awaitReady();
    launcher->present(Launcher::Presentation::standard);
    LauncherPanel& panel = launcher->panel();
    QBackingStore* store = panel.backingStore();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->size(), panel.size());
    auto* ahead = dynamic_cast<QImage*>(store->paintDevice());
    ASSERT_TRUE(ahead);
    // constBits leaves a shared image as it is, while bits could copy it and so change the address
    // that is compared.
    const uchar* memory = ahead->constBits();

    bool painted = false;
    launcher->panel().afterNextFrame([&painted] { painted = true; });
    ASSERT_TRUE(QTest::qWaitFor([&painted] { return painted; }, 5000));
    auto* shown = dynamic_cast<QImage*>(store->paintDevice());
    ASSERT_TRUE(shown);
    // The same address means that the paint used the prepared picture and did not allocate
    // another.
    EXPECT_EQ(shown->constBits(), memory);
    // The picture is measured in device pixels, the panel in logical ones: a panel of 1280 by 800
    // at a ratio of 2 needs 2560 by 1600.
    EXPECT_EQ(shown->size(), panel.size() * panel.devicePixelRatio());
    // The stage fades in from black: the first frame covers the picture whole, as black.
    const QImage opaque = shown->convertToFormat(QImage::Format_RGB32);
    // Two opposite corners are checked, so a frame that covers only part of the picture is
    // noticed.
    EXPECT_EQ(opaque.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(opaque.pixel(opaque.width() - 1, opaque.height() - 1), qRgb(0, 0, 0));

    // A second presentation after a dismissal goes the same way.
    launcher->dismiss(Dismissal::immediate);
    launcher->present(Launcher::Presentation::standard);
    painted = false;
    launcher->panel().afterNextFrame([&painted] { painted = true; });
    EXPECT_TRUE(QTest::qWaitFor([&painted] { return painted; }, 5000));
}

// The descriptor's number comes in as text from the environment. It must parse, lie above 2, be
// open and allow writing; the reading end of the pipe fails only the last of these.
TEST(FrameReport, TakesOnlyAnOpenWritableDescriptorBeyondTheStandardStreams)
{
    struct Case {
        const char* value;
        bool enabled;
    };
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    // The rows keep bare pointers into these arrays, so the arrays have to outlive the loop.
    const QByteArray writable = QByteArray::number(ends[1]);
    const QByteArray readable = QByteArray::number(ends[0]);
    const Case cases[] = {
        {"", false}, {"2", false}, {"abc", false}, {"9999", false}, {"-4", false},
        {readable.constData(), false}, {writable.constData(), true},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.value);
        qputenv(FrameReport::kVariable, entry.value);
        // The copy is made before the report is built, because an accepted report takes over the
        // original descriptor.
        const int copy = ::dup(ends[1]);
        FrameReport report = FrameReport::fromEnvironment();
        EXPECT_EQ(report.enabled(), entry.enabled);
        // The variable is removed even when its value is refused, so no program started later
        // inherits it.
        EXPECT_FALSE(qEnvironmentVariableIsSet(FrameReport::kVariable));
        if (entry.enabled) {
            report.report();
            // The report owns the descriptor now; the copy keeps the pipe going for the next row.
            EXPECT_EQ(::fcntl(ends[1], F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
            // One byte is enough: a first digit from 1 to 9 means a positive number, with neither
            // a sign nor a leading zero.
            char digit = 0;
            EXPECT_EQ(::read(ends[0], &digit, 1), 1);
            EXPECT_TRUE(digit >= '1' && digit <= '9');
            // From here the copy stands in for the writing end, and the original is left to the
            // report. The text in the row still names the old number, which works because this row
            // is the last.
            ends[1] = copy;
        } else {
            ::close(copy);
        }
    }
    ::close(ends[0]);
    ::close(ends[1]);
}

}

namespace {

// Three kinds of key are sent: letters, a shortcut that the stage claims for itself, and an arrow.
// Only the letters may reach the search text.
TEST_F(LauncherTest, TheStageTakesItsKeysBeforeTheFieldAndTheShortcutsAndLettersType)
{
    launch();
    awaitReady();
    LauncherPanel& panel = launcher->panel();
    panel.activateWindow();
    // A window shortcut fires only in an active window. Without this wait the count of 0 below
    // could come from the missing focus and not from the stage.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    Stage& stage = launcher->stage();
    ASSERT_TRUE(stage.search()->hasFieldEditor());
    // A shortcut of the window on a key that the stage consumes (Command-F, the search).
    int shortcuts = 0;
    QAction action(&panel);
    action.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    action.setShortcutContext(Qt::WindowShortcut);
    panel.addAction(&action);
    QObject::connect(&action, &QAction::triggered, [&] { ++shortcuts; });

    // The keys go to the window and not straight to the editor, so they pass the shortcut handling
    // on their way as real ones do.
    QTest::keyClick(panel.windowHandle(), Qt::Key_N);
    QTest::keyClick(panel.windowHandle(), Qt::Key_O);
    EXPECT_EQ(stage.search()->text(), "no");
    QTest::keyClick(panel.windowHandle(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(shortcuts, 0);
    // The stage takes the key whole: the action does not fire, and no "f" is added to the text.
    EXPECT_EQ(stage.search()->text(), "no");
    QTest::keyClick(panel.windowHandle(), Qt::Key_Right);
    EXPECT_EQ(stage.search()->text(), "no");
    EXPECT_TRUE(launcher->visible());
}

}
