// The stage's pointer input on the offscreen platform: clicks and long presses, page drags,
// the wheel, touchpad scrolling and gestures, the extra buttons and menus, on a manual clock,
// with a host that records what the stage asks of it.
#include "StageTesting.h"

#include "support/QtPrinting.h"
#include "view/Board.h"
#include "view/Glass.h"
#include "view/Press.h"
#include "view/QueryBar.h"
#include "view/TileView.h"

#include <QContextMenuEvent>
#include <QLineEdit>
#include <QNativeGestureEvent>
#include <QCoreApplication>
#include <QPointingDevice>
#include <QTest>
#include <QWheelEvent>


using namespace tessera;

namespace {

// A touchpad as X11 reports one: the angle of its travel, no pixels, no phases.
const QPointingDevice* touchpad()
{
    // Owned by the application, which outlives every test and goes before the statics.
    static const QPointingDevice* const device = new QPointingDevice(
        "test touchpad", 1002, QInputDevice::DeviceType::TouchPad, QPointingDevice::PointerType::Finger,
        QInputDevice::Capability::Position | QInputDevice::Capability::Scroll, 2, 0, QString(), QPointingDeviceUniqueId(),
        QCoreApplication::instance());
    return device;
}

class StageInput : public test::LayoutStageTest {
protected:
    void send(QEvent& event) { QCoreApplication::sendEvent(stage->viewport(), &event); }
    void sendMouse(QEvent::Type type, const QPointF& point, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, point, stage->viewport()->mapToGlobal(point), Qt::LeftButton, buttons, Qt::NoModifier);
        send(event);
    }
    void wheel(QPoint angle, QPoint pixels = {}, Qt::ScrollPhase phase = Qt::NoScrollPhase,
               const QPointingDevice* device = QPointingDevice::primaryPointingDevice())
    {
        const QPointF at(960, 500);
        QWheelEvent event(at, stage->viewport()->mapToGlobal(at), pixels, angle, Qt::NoButton, Qt::NoModifier, phase,
                          false, Qt::MouseEventNotSynthesized, device);
        send(event);
    }
    void gesture(Qt::NativeGestureType type, int fingers, double value = 0, QPointF delta = {})
    {
        const QPointF at(960, 500);
        QNativeGestureEvent event(type, touchpad(), fingers, at, at, stage->viewport()->mapToGlobal(at), value, delta);
        send(event);
    }

    Board* board() const { return stage->board(); }
    double stripX() const { return board()->strip().frame().x(); }
};

TEST_F(StageInput, AClickOnATileLaunchesItAndOnAFolderOpensIt)
{
    startLayout();
    clickAt(tilePoint(id(4)));
    EXPECT_EQ(host.calls, QStringList{"launch " + id(4)});
    EXPECT_EQ(board()->activeID(), std::nullopt);
    clickAt(tilePoint("group:tools"));
    EXPECT_EQ(stage->folderID(), "group:tools");
    EXPECT_EQ(stage->contents()->activeID(), std::nullopt) << "a folder opened by the pointer selects nothing";
    // Inside the folder, a child launches.
    clickAt(tilePoint(id(2)));
    EXPECT_EQ(host.calls.last(), "launch " + id(2));
}

TEST_F(StageInput, ClicksOnEmptySpaceDismissOrCloseTheFolder)
{
    startLayout();
    clickAt(leftSpace());
    EXPECT_EQ(host.calls, QStringList{"dismiss"});
    clickAt(tilePoint("group:tools"));
    ASSERT_TRUE(stage->folderID());
    // Empty space inside the glass does nothing; outside it the folder closes, and nothing is dismissed.
    const QRectF glass = stage->folderGlass()->frame();
    clickAt(glass.topLeft() + QPointF(6, 6));
    EXPECT_TRUE(stage->folderID());
    clickAt(QPointF(glass.left() - 20, glass.center().y()));
    EXPECT_FALSE(stage->folderID());
    EXPECT_EQ(host.calls, QStringList{"dismiss"});
}

TEST_F(StageInput, CommandClickShowsAnApplicationInTheFileManagerAndOpensAFolder)
{
    startLayout();
    // Ctrl is the program's Command key.
    clickAt(tilePoint(id(5)), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(host.calls, QStringList{"showInFinder " + id(5)});
    clickAt(tilePoint("group:tools"), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(stage->folderID(), "group:tools");
}

TEST_F(StageInput, AReleaseOverAnotherTileDoesNothing)
{
    startLayout();
    pressAt(tilePoint(id(4)));
    EXPECT_TRUE(board()->view(id(4))->pressed());
    // Within 5 points: still a press.
    moveTo(tilePoint(id(4)) + QPointF(3, 3));
    releaseAt(tilePoint(id(5)));
    EXPECT_TRUE(host.calls.isEmpty());
    EXPECT_FALSE(board()->view(id(4))->pressed());
}

TEST_F(StageInput, HoldingATileEntersEditingModeAndTheReleaseDoesNothingMore)
{
    startLayout();
    pressAt(tilePoint(id(6)));
    EXPECT_TRUE(stage->search()->hasFieldEditor());
    moveTo(tilePoint(id(6)) + QPointF(4, 0));
    clock.advance(0.51);
    EXPECT_FALSE(stage->editing());
    clock.advance(0.01);
    EXPECT_TRUE(stage->editing());
    EXPECT_FALSE(stage->optionHeld());
    EXPECT_FALSE(board()->view(id(6))->pressed());
    for (const TileView* view : board()->views())
        EXPECT_TRUE(view->editing());
    releaseAt(tilePoint(id(6)));
    EXPECT_TRUE(host.calls.isEmpty());
    EXPECT_TRUE(stage->editing());
    // In editing mode a press arms no hold.
    pressAt(tilePoint(id(7)));
    EXPECT_FALSE(stage->press()->hold.isActive());
    releaseAt(tilePoint(id(7)));
}

TEST_F(StageInput, InEditingModeTheBadgeAsksAndOtherClicksOnlyLeaveIt)
{
    startLayout();
    struct Case {
        const char* name;
        std::function<QPointF()> point;
        QStringList calls;
        bool editing;
    };
    const Case cases[] = {
        {"the badge", [&] { const TileView* v = board()->view(id(8)); return inStage(v, v->cross().center()); },
         {"confirmRemoval " + id(8)}, true},
        {"a tile", [&] { return tilePoint(id(8)); }, {}, false},
        {"a folder", [&] { return tilePoint("group:tools"); }, {}, false},
        {"empty space", [] { return leftSpace(); }, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stage->setEditing(true);
        host.calls.clear();
        clickAt(c.point());
        EXPECT_EQ(host.calls, c.calls);
        EXPECT_EQ(stage->editing(), c.editing);
        EXPECT_FALSE(stage->folderID());
    }
}

TEST_F(StageInput, AMenuForATileOrTheBackgroundFromTheRightButtonOrControl)
{
    startLayout();
    struct Case {
        const char* name;
        std::function<QPointF()> point;
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        QString call;
    };
    const Case cases[] = {
        {"right on empty space", [] { return leftSpace(); }, Qt::RightButton, {}, "menu background"},
        {"right on a tile", [&] { return tilePoint(id(9)); }, Qt::RightButton, {}, "menu " + id(9)},
        // Super is the program's Control key.
        {"control on empty space", [] { return rightSpace(); }, Qt::LeftButton, Qt::MetaModifier, "menu background"},
        {"control on a folder", [&] { return tilePoint("group:tools"); }, Qt::LeftButton, Qt::MetaModifier, "menu group:tools"},
        {"right on the search field", [&] { return stage->search()->frame().center(); }, Qt::RightButton, {}, "menu background"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.calls.clear();
        host.menuUpWhileShown = false;
        clickAt(c.point(), c.button, c.modifiers);
        EXPECT_EQ(host.calls, QStringList{c.call});
        EXPECT_TRUE(host.menuUpWhileShown);
        EXPECT_FALSE(stage->hasMenu());
        EXPECT_EQ(stage->press(), nullptr);
        EXPECT_FALSE(stage->folderID());
    }
    // The context-menu event that follows a right press opens nothing more.
    host.calls.clear();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 500), stage->viewport()->mapToGlobal(QPoint(5, 500)));
    send(event);
    EXPECT_TRUE(host.calls.isEmpty());
}

TEST_F(StageInput, APressReplacingOneWhoseReleaseWasLostLetsGoOfIt)
{
    startLayout();
    sendMouse(QEvent::MouseButtonPress, tilePoint(id(10)), Qt::LeftButton);
    TileView* first = board()->view(id(10));
    ASSERT_TRUE(first->pressed());
    clock.advance(0.3);
    sendMouse(QEvent::MouseButtonPress, tilePoint(id(11)), Qt::LeftButton);
    EXPECT_FALSE(first->pressed());
    EXPECT_TRUE(board()->view(id(11))->pressed());
    sendMouse(QEvent::MouseButtonRelease, tilePoint(id(11)), Qt::NoButton);
    EXPECT_EQ(host.calls, QStringList{"launch " + id(11)});
    // The first press's hold would have fired by now.
    clock.advance(0.3);
    EXPECT_FALSE(stage->editing());
}

TEST_F(StageInput, ADoubleClickIsOneMorePress)
{
    startLayout();
    // As the platform sends it.
    const QPointF point = tilePoint(id(12));
    sendMouse(QEvent::MouseButtonPress, point, Qt::LeftButton);
    sendMouse(QEvent::MouseButtonRelease, point, Qt::NoButton);
    sendMouse(QEvent::MouseButtonDblClick, point, Qt::LeftButton);
    sendMouse(QEvent::MouseButtonRelease, point, Qt::NoButton);
    EXPECT_EQ(host.calls, (QStringList{"launch " + id(12), "launch " + id(12)}));
}

TEST_F(StageInput, APointerDragOnEmptySpaceTurnsOrSpringsBack)
{
    startLayout();
    // 11 points, let go 0.2 s after the last move: back to the page.
    pressAt(rightSpace());
    clock.advance(0.01);
    moveTo(rightSpace() - QPointF(11, 0));
    EXPECT_TRUE(stage->touch().active);
    EXPECT_TRUE(stage->press()->paging);
    EXPECT_EQ(stripX(), -11);
    clock.advance(0.2);
    releaseAt(rightSpace() - QPointF(11, 0));
    EXPECT_FALSE(stage->touch().active);
    EXPECT_EQ(board()->page(), 0);
    EXPECT_TRUE(board()->strip().hasAnimations()) << "it springs back";
    clock.advance(0.3);
    EXPECT_EQ(stripX(), 0);
    EXPECT_TRUE(host.calls.isEmpty()) << "a page drag is no click";

    // 500 points to the left turns to the next page; the pages followed the pointer.
    pressAt(rightSpace());
    for (int x = 100; x <= 500; x += 100) {
        clock.advance(0.01);
        moveTo(rightSpace() - QPointF(x, 0));
    }
    EXPECT_EQ(stripX(), -500);
    releaseAt(rightSpace() - QPointF(500, 0));
    EXPECT_EQ(board()->page(), 1);
    EXPECT_EQ(stage->lastPage(), 1);
    // A drag past the first page is damped.
    clock.advance(0.5);
    stage->pageTo(0, Stage::Input::pointer);
    clock.advance(0.5);
    pressAt(leftSpace());
    clock.advance(0.01);
    moveTo(leftSpace() + QPointF(100, 0));
    EXPECT_EQ(stripX(), 21);
    releaseAt(leftSpace() + QPointF(100, 0));
    EXPECT_EQ(board()->page(), 0);
}

TEST_F(StageInput, APageDragInARightToLeftLanguageFollowsThePointer)
{
    startLayout(Language::arabic);
    // Page 0 is the rightmost slot; the next page lies to its left, and a drag to the right shows it.
    const double rest = stripX();
    EXPECT_EQ(rest, -2 * 1920);
    pressAt(leftSpace());
    for (int x = 100; x <= 500; x += 100) {
        clock.advance(0.01);
        moveTo(leftSpace() + QPointF(x, 0));
    }
    EXPECT_EQ(stripX(), rest + 500);
    EXPECT_EQ(stage->touch().amount, -500);
    releaseAt(leftSpace() + QPointF(500, 0));
    EXPECT_EQ(board()->page(), 1);
    // The other way there is no page before the first: the strip gives way a fifth as far.
    clock.advance(0.5);
    stage->pageTo(0, Stage::Input::pointer);
    clock.advance(0.5);
    pressAt(rightSpace());
    clock.advance(0.01);
    moveTo(rightSpace() - QPointF(100, 0));
    EXPECT_EQ(stripX(), rest - 21);
    releaseAt(rightSpace() - QPointF(100, 0));
    EXPECT_EQ(board()->page(), 0);
}

TEST_F(StageInput, HoverFollowsThePointerInStepsOfTwoPoints)
{
    startLayout();
    const auto hover = [&](const QPointF& point) { sendMouse(QEvent::MouseMove, point, Qt::NoButton); };
    hover(tilePoint(id(13)));
    EXPECT_EQ(board()->hoverID(), id(13));
    EXPECT_EQ(stage->lastMouse(), tilePoint(id(13)));
    board()->setHoverID(std::nullopt);
    hover(tilePoint(id(13)) + QPointF(1, 1));
    EXPECT_EQ(board()->hoverID(), std::nullopt) << "less than 2 points from the last";
    hover(leftSpace());
    EXPECT_EQ(board()->hoverID(), std::nullopt);
    hover(tilePoint(id(14)));
    EXPECT_EQ(board()->hoverID(), id(14));
    // Not while a button is down on the stage.
    pressAt(leftSpace());
    hover(tilePoint(id(15)));
    EXPECT_EQ(board()->hoverID(), id(14));
    releaseAt(leftSpace());
}

TEST_F(StageInput, WheelNotchesTurnOnePageAtATime)
{
    startLayout();
    wheel({0, -120});
    EXPECT_EQ(board()->page(), 1);
    // A second notch within 0.29 s of the turn does not turn again.
    clock.advance(0.1);
    wheel({0, -120});
    EXPECT_EQ(board()->page(), 1);
    clock.advance(0.2);
    wheel({0, -120});
    EXPECT_EQ(board()->page(), 2);
    // Up, and a tilt to the left, go back; the last page stays the last.
    clock.advance(0.3);
    wheel({0, 120});
    EXPECT_EQ(board()->page(), 1);
    clock.advance(0.3);
    wheel({120, 0});
    EXPECT_EQ(board()->page(), 0);
    clock.advance(0.3);
    wheel({-120, 0});
    EXPECT_EQ(board()->page(), 1);
    // Momentum never turns, and a rename keeps the pages still.
    clock.advance(0.3);
    wheel({0, -240}, {0, -30}, Qt::ScrollMomentum);
    EXPECT_EQ(board()->page(), 1);
}

TEST_F(StageInput, ATouchpadScrollWithoutAnEndFinishesAfterItsSilence)
{
    startLayout();
    board()->setHoverID(id(20));
    for (int i = 0; i < 3; ++i) {
        // 100 points of travel each, moving the pages 1.7 times as far.
        wheel({-800, 0}, {}, Qt::NoScrollPhase, touchpad());
        clock.advance(0.02);
    }
    EXPECT_TRUE(stage->touch().active);
    EXPECT_EQ(board()->hoverID(), std::nullopt);
    EXPECT_NEAR(stripX(), -510, 1e-9);
    EXPECT_EQ(board()->page(), 0);
    clock.advance(0.16);
    EXPECT_EQ(board()->page(), 0);
    clock.advance(0.02);
    EXPECT_EQ(board()->page(), 1);
    EXPECT_FALSE(stage->touch().active);
}

TEST_F(StageInput, ATouchpadScrollWithPhasesEndsAtItsEnd)
{
    startLayout();
    wheel({}, {}, Qt::ScrollBegin, touchpad());
    wheel({}, {-40, -2}, Qt::ScrollUpdate, touchpad());
    clock.advance(0.01);
    wheel({}, {-30, 0}, Qt::ScrollUpdate, touchpad());
    EXPECT_NEAR(stage->touch().amount, -119, 1e-9);
    // Let go at once: −119 points with a fast fling turn the page.
    clock.advance(0.01);
    wheel({}, {}, Qt::ScrollEnd, touchpad());
    EXPECT_EQ(board()->page(), 1);
    EXPECT_FALSE(stage->touch().active);
    // Vertical travel on a touchpad drags the pages too.
    clock.advance(0.5);
    wheel({}, {0, 30}, Qt::ScrollBegin, touchpad());
    EXPECT_NEAR(stage->touch().amount, 51, 1e-9);
    clock.advance(0.3);
    wheel({}, {}, Qt::ScrollEnd, touchpad());
    EXPECT_EQ(board()->page(), 1);
}

TEST_F(StageInput, ASwipeOfThreeFingersTurnsAPage)
{
    startLayout();
    gesture(Qt::BeginNativeGesture, 3);
    gesture(Qt::PanNativeGesture, 3, 0, {-40, 0});
    EXPECT_EQ(board()->page(), 0);
    gesture(Qt::PanNativeGesture, 3, 0, {-40, 0});
    EXPECT_EQ(board()->page(), 1);
    gesture(Qt::PanNativeGesture, 3, 0, {-400, 0});
    gesture(Qt::EndNativeGesture, 3);
    EXPECT_EQ(board()->page(), 1) << "one page per swipe";
    gesture(Qt::BeginNativeGesture, 3);
    gesture(Qt::PanNativeGesture, 3, 0, {80, 0});
    EXPECT_EQ(board()->page(), 0);
    gesture(Qt::EndNativeGesture, 3);
    // Not while a finger drag already pages.
    pressAt(rightSpace());
    clock.advance(0.01);
    moveTo(rightSpace() - QPointF(50, 0));
    gesture(Qt::BeginNativeGesture, 3);
    gesture(Qt::PanNativeGesture, 3, 0, {-80, 0});
    EXPECT_EQ(board()->page(), 0);
    releaseAt(rightSpace() - QPointF(50, 0));
}

TEST_F(StageInput, OneSpreadStepsBackOnce)
{
    startLayout();
    QTest::keyClicks(stage->search()->editor(), "App");
    ASSERT_TRUE(stage->isSearching());
    gesture(Qt::BeginNativeGesture, 2);
    gesture(Qt::ZoomNativeGesture, 2, 0.1);
    EXPECT_TRUE(stage->isSearching());
    gesture(Qt::ZoomNativeGesture, 2, 0.1);
    EXPECT_FALSE(stage->isSearching());
    EXPECT_EQ(stage->gestureAmount(), -10);
    // Spreading on, and pinching, step back no more.
    gesture(Qt::ZoomNativeGesture, 2, 0.5);
    gesture(Qt::ZoomNativeGesture, 2, -0.3);
    gesture(Qt::ZoomNativeGesture, 2, 2.0);
    gesture(Qt::EndNativeGesture, 2);
    EXPECT_TRUE(host.calls.isEmpty());
    // The next spread steps back again: nothing is left, so the launcher goes.
    gesture(Qt::BeginNativeGesture, 2);
    gesture(Qt::ZoomNativeGesture, 2, 0.25);
    EXPECT_EQ(host.calls, QStringList{"dismiss"});
}

TEST_F(StageInput, TheBackAndForwardButtonsTurnAndStopAtTheEnds)
{
    startLayout();
    const struct Step {
        Qt::MouseButton button;
        int page;
    } steps[] = {{Qt::BackButton, 0}, {Qt::ForwardButton, 1}, {Qt::ForwardButton, 2}, {Qt::ForwardButton, 2},
                 {Qt::BackButton, 1}, {Qt::MiddleButton, 1}};
    for (const Step& step : steps) {
        clickAt(leftSpace(), step.button);
        EXPECT_EQ(board()->page(), step.page) << step.button;
    }
    // Over a control too: only the left button goes to controls.
    clickAt(stage->search()->frame().center(), Qt::ForwardButton);
    EXPECT_EQ(board()->page(), 2);
    EXPECT_TRUE(host.calls.isEmpty());
}

TEST_F(StageInput, APressThatMovesOnATileLetsGoOfItForTheDrag)
{
    startLayout();
    pressAt(tilePoint(id(15)));
    clock.advance(0.2);
    moveTo(tilePoint(id(15)) + QPointF(8, 0));
    EXPECT_EQ(stage->press(), nullptr);
    EXPECT_FALSE(board()->view(id(15))->pressed());
    clock.advance(0.5);
    EXPECT_FALSE(stage->editing()) << "its hold is cancelled";
    releaseAt(tilePoint(id(15)) + QPointF(8, 0));
    EXPECT_TRUE(host.calls.isEmpty());
}

}
