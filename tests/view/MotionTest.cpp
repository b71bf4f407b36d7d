/*
 * Exercises animations, layout passes and the glass, button and label items on top of them. The
 * animation tests move a manual clock by hand, so a fade can be examined halfway or past its end
 * without waiting. Layout tests mark views and then run the pass through posted events, a paint,
 * layoutMarked() or layoutNow(), and count what ran. The click tests need a shown window, because
 * their events take Qt's own path from the viewport to the items.
 */
#include "ViewTesting.h"

#include "view/Glass.h"
#include "view/GlassContent.h"
#include "view/GlyphButton.h"
#include "view/PassiveLabel.h"

#include <QGraphicsView>
#include <QTest>

using namespace tessera;

namespace {

class MotionTest : public test::AnimatedTest {};

TEST_F(MotionTest, MotionOffAppliesChangesAtOnceAndStillCompletes)
{
    for (const test::MotionOff& off : test::kMotionOff) {
        SCOPED_TRACE(off.name);
        off.apply();
        EXPECT_FALSE(Motion::isOn());
        Flipped view(animator);
        int completions = 0;
        // The change goes through view.animator(), the route that animates while motion is on, yet
        // the opacity must be 0 before the clock moves. The completion is checked after
        // advance(0), so it may come with the next tick.
        Motion::animate(animator, 0.3, [&] { view.animator().setAlpha(0); }, [&] { ++completions; });
        EXPECT_EQ(view.opacity(), 0.0);
        clock.advance(0);
        EXPECT_EQ(completions, 1);
    }
}

TEST_F(MotionTest, AnEqualFadeAddsNothingButRemovesThePreviousOne)
{
    Flipped view(animator);
    Motion::fade(&view, 1, 0, 0.2);
    clock.advance(0.5);
    EXPECT_EQ(view.presentation().opacity, 0.0) << "a fade to 0 persists";
    // Equal ends need no animation, but the earlier fade must still go: left in place, it would
    // hold the shown opacity at 0. The alpha was not touched by either fade and is still 1.
    Motion::fade(&view, 1, 1, 0.2);
    EXPECT_FALSE(view.hasAnimations());
    EXPECT_EQ(view.opacity(), 1.0) << "visible again at the model alpha";
}

TEST_F(MotionTest, AFadeToZeroPersistsUntilAFadeInReplacesIt)
{
    Flipped view(animator);
    Motion::fade(&view, 1, 0, 0.2);
    clock.advance(0.1);
    EXPECT_GT(view.presentation().opacity, 0.0);
    EXPECT_LT(view.presentation().opacity, 1.0);
    clock.advance(1);
    EXPECT_EQ(view.animationKeys(), QStringList{Motion::visibilityKey()});
    EXPECT_EQ(view.opacity(), 0.0);
    EXPECT_EQ(view.alpha(), 1.0) << "fade leaves the alpha to the caller";

    // The new fade takes the old one's place and starts from 0, so the view does not flash up at
    // its alpha of 1 in between.
    Motion::fade(&view, 0, 1, 0.2);
    EXPECT_EQ(view.opacity(), 0.0);
    clock.advance(0.3);
    EXPECT_FALSE(view.hasAnimations()) << "a fade to 1 removes itself";
    EXPECT_EQ(view.opacity(), 1.0);
}

TEST_F(MotionTest, FadeWithMotionOffOnlyRemovesThePreviousFade)
{
    Flipped view(animator);
    Motion::fade(&view, 1, 0, 0.2);
    Motion::setAllowed(false);
    Motion::fade(&view, 0, 1, 0.2);
    EXPECT_FALSE(view.hasAnimations());
    // A null view must be accepted; returning normally is what this call has to show.
    Motion::fade(nullptr, 0, 1, 0.2);
}

TEST_F(MotionTest, TheQtCurveIsTheSameEase)
{
    for (const double x : {0.1, 0.3, 0.5, 0.8})
        EXPECT_NEAR(Motion::easingCurve().valueForProgress(x), Motion::ease().value(x), 2e-3) << x;
}

TEST_F(MotionTest, PlainChangesInsideAGroupDoNotAnimate)
{
    Flipped view(animator);
    // setAlpha() on the view itself sets the value at once; going through view.animator() is what
    // asks for an animation inside a group.
    Motion::animate(animator, 0.3, [&] { view.setAlpha(0.2); });
    EXPECT_FALSE(view.hasAnimations());
    EXPECT_EQ(view.opacity(), 0.2);
}

class Layouts : public test::AnimatedTest {};

// Counts layout passes and lets a test act inside one through onLayout, for instance to mark a
// view while the pass runs. The inherited constructors take an animator for a root or a parent
// view for a child.
class Recorder : public Flipped {
public:
    using Flipped::Flipped;
    std::function<void()> onLayout;
    int passes = 0;

protected:
    void layout() override
    {
        ++passes;
        if (onLayout)
            onLayout();
    }
};

TEST_F(Layouts, AMarkedViewIsLaidOutOnceByTheNextPass)
{
    Recorder view(animator);
    view.setNeedsLayout();
    view.setNeedsLayout();
    EXPECT_EQ(view.passes, 0);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(view.passes, 1);
    view.setFrame({0, 0, 10, 10});
    EXPECT_TRUE(view.needsLayout()) << "a new size marks the view";
    view.setFrameOrigin({5, 5});
    animator.layoutMarked();
    EXPECT_EQ(view.passes, 2);
    EXPECT_FALSE(view.needsLayout());
}

TEST_F(Layouts, APaintAlreadyDueRunsThePassFirst)
{
    QGraphicsScene scene;
    QGraphicsView window(&scene);
    window.resize(100, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* view = new Recorder(animator);
    scene.addItem(view);
    view->setNeedsLayout();
    window.viewport()->repaint(); // a paint that runs before the posted pass
    EXPECT_EQ(view->passes, 1);
    // The posted pass may still arrive, but the paint has already laid the view out and cleared
    // its mark, so the count stays at 1.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(view->passes, 1);
}

TEST_F(Layouts, LayoutNowRunsAtOnceAndParentsComeBeforeChildren)
{
    Recorder parent(animator);
    auto* child = new Recorder(&parent);
    auto* grandchild = new Recorder(child);
    QStringList order;
    parent.onLayout = [&] {
        order << "parent";
        child->setFrame({0, 0, 20, 20}); // marks the child
    };
    child->onLayout = [&] { order << "child"; };
    grandchild->onLayout = [&] { order << "grandchild"; };
    // The test marks the grandchild alone. The parent's layout then resizes, and so marks, the
    // child during the pass, which must still reach it before the grandchild.
    grandchild->setNeedsLayout();
    parent.layoutNow();
    EXPECT_EQ(order, (QStringList{"parent", "child", "grandchild"}));
    EXPECT_FALSE(child->needsLayout());
}

TEST_F(Layouts, AViewThatKeepsMarkingItselfDoesNotHangThePass)
{
    Recorder view(animator);
    view.onLayout = [&] { view.setNeedsLayout(); };
    view.setNeedsLayout();
    animator.layoutMarked();
    // Each layout marks the view again, so a pass that ran until nothing was marked would never
    // end. It has to give up after at most eight rounds.
    EXPECT_GE(view.passes, 1);
    EXPECT_LE(view.passes, 8);
}

TEST_F(Layouts, EachSceneOwnerKeepsItsOwnTimeAndLayouts)
{
    // A second owner with a clock of its own, as a second launcher view or a test beside the first.
    ManualClock otherClock(5.0);
    tessera::Animator other(otherClock);
    Recorder mine(animator);
    Recorder theirs(other);
    auto* child = new Recorder(&theirs);
    EXPECT_EQ(&child->driver(), &other) << "a subview joins its parent's animator";

    mine.setNeedsLayout();
    child->setNeedsLayout();
    other.layoutMarked();
    EXPECT_EQ(child->passes, 1);
    EXPECT_EQ(mine.passes, 0) << "one owner's pass leaves the other's views alone";
    animator.layoutMarked();
    EXPECT_EQ(mine.passes, 1);

    Motion::animate(other, 1.0, [&] { theirs.animator().setAlpha(0); });
    Motion::animate(animator, 1.0, [&] { mine.animator().setAlpha(0); });
    clock.advance(0.5);
    EXPECT_NEAR(mine.presentation().opacity, 1 - Motion::ease().value(0.5), 1e-9);
    EXPECT_EQ(theirs.presentation().opacity, 1.0) << "its clock has not moved";
    // 1.1 s goes past the end of the 1 s animation, which therefore completes and is removed,
    // while the first clock still stands halfway.
    otherClock.advance(1.1);
    EXPECT_EQ(theirs.presentation().opacity, 0.0);
    EXPECT_FALSE(theirs.hasAnimations());
    EXPECT_TRUE(mine.hasAnimations());
}

class Surfaces : public test::AnimatedTest {
protected:
    // A shown view of a scene, so that clicks go through Qt's own event delivery.
    void show(QGraphicsScene& scene, QGraphicsView& window)
    {
        // Scene and viewport are both 200 x 100, aligned at the top left without frame or scroll
        // bars, so a viewport point such as (118, 18) is the same point in the scene.
        scene.setSceneRect(0, 0, 200, 100);
        window.setScene(&scene);
        window.setFrameShape(QFrame::NoFrame);
        window.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        window.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        window.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        window.resize(200, 100);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
};

TEST_F(Surfaces, AGlassCarriesItsContentAndRadius)
{
    Glass glass(Glass::Style::clear, 38, animator);
    EXPECT_EQ(glass.content()->radius(), 38);
    glass.setFrame({10, 10, 120, 80});
    EXPECT_EQ(glass.content()->frame(), QRectF(0, 0, 120, 80)) << "the content follows at once";
    glass.content()->layoutNow();
    EXPECT_EQ(glass.content()->washRect(), QRectF(0, 0, 120, 80));
    // The rim path lies 0.6 inside each edge: 120 − 2 × 0.6 = 118.8 wide and 80 − 1.2 = 78.8 high.
    EXPECT_EQ(glass.content()->rimPath().boundingRect(), QRectF(0.6, 0.6, 118.8, 78.8));
}

TEST_F(Surfaces, TheRimFollowsANewRadiusOnlyAtTheNextLayout)
{
    Glass glass(Glass::Style::regular, 18, animator);
    glass.setFrame({0, 0, 200, 100});
    glass.content()->layoutNow();
    const QPainterPath before = glass.content()->rimPath();
    // The path and the wash radius stay as the last layout made them; both change together in the
    // next one.
    glass.content()->setRadius(40);
    EXPECT_EQ(glass.content()->rimPath(), before);
    EXPECT_EQ(glass.content()->washRadius(), 18);
    glass.content()->layoutNow();
    EXPECT_NE(glass.content()->rimPath(), before);
    EXPECT_EQ(glass.content()->washRadius(), 40);
}

TEST_F(Surfaces, TheRimLiesAboveTheContentsSubviews)
{
    Glass glass(Glass::Style::regular, 18, animator);
    auto* child = new Flipped(glass.content());
    const auto children = glass.content()->childItems();
    // The rim is found as the child item that the test did not add. It must accept no mouse
    // buttons, since Qt would otherwise offer it clicks meant for the items beneath it.
    const auto rim = std::find_if(children.begin(), children.end(), [&](QGraphicsItem* item) { return item != child; });
    ASSERT_NE(rim, children.end());
    EXPECT_GT((*rim)->zValue(), child->zValue());
    EXPECT_EQ((*rim)->acceptedMouseButtons(), Qt::NoButton);
}

TEST_F(Surfaces, AButtonActsOnAReleaseInsideItEvenWithoutASymbol)
{
    QGraphicsScene scene;
    QGraphicsView window;
    auto* known = new GlyphButton("gearshape", 16, animator);
    auto* unknown = new GlyphButton("no.such.symbol", 16, animator);
    known->setFrame({0, 0, 36, 36});
    unknown->setFrame({100, 0, 36, 36});
    scene.addItem(known);
    scene.addItem(unknown);
    int knownRuns = 0, unknownRuns = 0;
    known->actionBlock = [&] { ++knownRuns; };
    unknown->actionBlock = [&] { ++unknownRuns; };
    show(scene, window);
    EXPECT_TRUE(known->image().exists());
    EXPECT_FALSE(unknown->image().exists());
    QTest::mouseClick(window.viewport(), Qt::LeftButton, {}, QPoint(18, 18));
    QTest::mouseClick(window.viewport(), Qt::LeftButton, {}, QPoint(118, 18));
    EXPECT_EQ(knownRuns, 1);
    EXPECT_EQ(unknownRuns, 1);
    // Pressed inside, released outside: nothing.
    QTest::mousePress(window.viewport(), Qt::LeftButton, {}, QPoint(18, 18));
    // Qt sends the release to the item that took the press, wherever the pointer is by then, so
    // the button has to judge the position itself.
    QTest::mouseRelease(window.viewport(), Qt::LeftButton, {}, QPoint(60, 60));
    EXPECT_EQ(knownRuns, 1);
}

TEST_F(Surfaces, AClickOnAPassiveLabelReachesTheViewBelow)
{
    QGraphicsScene scene;
    QGraphicsView window;
    auto* button = new GlyphButton("gearshape", 16, animator);
    button->setFrame({0, 0, 100, 40});
    auto* label = new PassiveLabel(animator);
    label->setText("Search");
    label->setFrame({0, 0, 100, 40});
    scene.addItem(button);
    // Added second, the label is stacked above the button among equal z values, and so comes first
    // in line for the click.
    scene.addItem(label);
    int runs = 0;
    button->actionBlock = [&] { ++runs; };
    show(scene, window);
    QTest::mouseClick(window.viewport(), Qt::LeftButton, {}, QPoint(50, 20));
    EXPECT_EQ(runs, 1);
}

}
