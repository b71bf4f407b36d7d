/*
 * Checks how views animate, on a clock that the tests move by hand, so values at a given time are
 * exact and no test waits. An animation is added to a view or comes about through its animator()
 * proxy inside Motion::animate; the clock then advances, and the test compares three things: the
 * model value, the computed presentation, and what the graphics item shows since the last tick.
 * Completions are the second theme. Ending an animation early only queues its completion, which is
 * why clock.advance(0) follows before the count is checked.
 */
#include "ViewTesting.h"

#include <QGraphicsScene>

#include <cmath>
#include <memory>
#include <numbers>

using namespace tessera;

namespace {

// Gives the suite its name; the clock and the animator used below come from the base class.
class Animator : public test::AnimatedTest {};

// The standard animation of these tests: opacity from 0 to 1, so with a linear curve the value
// equals the fraction of the time that has passed.
Animation fadeOver(double seconds, TimingCurve curve, std::function<void()> completion = {})
{
    Animation animation = Animation::basic(LayerProperty::opacity, 0.0, 1.0, seconds, curve);
    animation.completion = std::move(completion);
    return animation;
}

TEST_F(Animator, BasicValuesFollowTheCurveAtChosenTimes)
{
    struct Case {
        const char* curve;
        // The clock is never set back between cases. That does no harm, as each case adds its
        // animation to a new view and the time counts from there.
        TimingCurve timing;
        double at;
        double expected;
    };
    // Reference values from the parametric curves, solved independently.
    const Case cases[] = {
        {"ease", Motion::ease(), 0.1, 0.396223},        {"ease", Motion::ease(), 0.25, 0.768274},
        {"ease", Motion::ease(), 0.5, 0.945843},        {"ease", Motion::ease(), 0.9, 0.998806},
        {"easeInEaseOut", TimingCurve::easeInEaseOut(), 0.1, 0.019722},
        {"easeInEaseOut", TimingCurve::easeInEaseOut(), 0.25, 0.129162},
        {"easeInEaseOut", TimingCurve::easeInEaseOut(), 0.5, 0.5},
        {"easeInEaseOut", TimingCurve::easeInEaseOut(), 0.9, 0.980278},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.curve << " at " << c.at);
        Flipped view(animator);
        view.addAnimation("fade", fadeOver(1.0, c.timing));
        clock.advance(c.at);
        // The reference values carry six decimals, which is what the tolerance allows for.
        EXPECT_NEAR(view.presentation().opacity, c.expected, 1e-5);
        EXPECT_EQ(view.alpha(), 1.0) << "the model keeps its value";
    }
}

// Compares opacity(), which the item gets from ticks, with the exact time. The two differ by up to
// one tick.
TEST_F(Animator, TicksShowThePresentationOnTheItem)
{
    Flipped view(animator);
    view.addAnimation("fade", fadeOver(1.0, TimingCurve::linear()));
    EXPECT_EQ(view.opacity(), 0.0) << "the first value shows before the first tick";
    // 500 ms hold 31 whole ticks of 16 ms, and 31 × 16 = 496 ms gives the 0.496 expected below.
    clock.advance(0.5);
    // The last tick fell on the last multiple of 16 ms.
    EXPECT_NEAR(view.opacity(), 0.496, 1e-9);
    // 1.1 s in total, beyond the end: the animation is gone and the item shows the model's own
    // value, which is 1.
    clock.advance(0.6);
    EXPECT_EQ(view.opacity(), 1.0);
    EXPECT_FALSE(view.hasAnimations());
}

TEST_F(Animator, KeyframesWithAnOffsetStartPartWayThroughTheirCycle)
{
    const double a = 0.032;
    const double duration = 0.24;
    Animation wiggle = Animation::keyframes(LayerProperty::transform,
                                            {LayerTransform::rotated(-a), LayerTransform::rotated(a), LayerTransform::rotated(-a)},
                                            {0, 0.5, 1}, {TimingCurve::easeInEaseOut(), TimingCurve::easeInEaseOut()}, duration);
    // Starts a quarter into the cycle, halfway between the first two keyframes. The timing curve
    // is symmetric, so the rotation there is 0 and the view does not jump when the animation
    // begins.
    wiggle.timeOffset = duration / 4;
    wiggle.repeatForever = true;
    Flipped view(animator);
    view.addAnimation("wiggle", wiggle);

    struct Case {
        double phase;
        double at; // seconds after adding, given the quarter-cycle offset
        double rotation;
    };
    // With a cycle of 0.24 s the offset is 0.06 s. After 0.18 s the phase is 0.18 + 0.06 = 0.24,
    // which wraps round to 0 and gives -a. The last case does the same after ten full cycles.
    const Case cases[] = {
        {0.25, 0.0, 0.0},
        {0.5, duration / 4, a},
        {0.0, 3 * duration / 4, -a},
        {0.25, duration, 0.0},
        {0.5, 10 * duration + duration / 4, a},
    };
    // The times in the table count from the start, while the clock takes steps, so each case
    // advances by the difference and the times must not decrease.
    double elapsed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "phase " << c.phase << " at " << c.at);
        clock.advance(c.at - elapsed);
        elapsed = c.at;
        EXPECT_NEAR(view.presentation().transform.rotation, c.rotation, 1e-9);
    }
    EXPECT_TRUE(view.hasAnimation("wiggle")) << "repeats forever";
    EXPECT_TRUE(animator.isTicking());
}

TEST_F(Animator, EveryEndRunsTheCompletionOnceAndNeverInsideTheCall)
{
    // The key that the view's own opacity changes use. The plain change in the table ends the
    // animation only because it was added under this key.
    const QString proxyKey = Flipped::keyFor(LayerProperty::opacity);
    struct Case {
        const char* name;
        std::function<void(Flipped&)> end;
        // False for the case that moves the clock itself, where the completion has already run by
        // the time the call returns.
        bool removes;
    };
    // The replacement lasts 5 s and has no completion of its own, so the 10 s at the end can only
    // reveal a second run of the first one.
    const Case cases[] = {
        {"finish", [this](Flipped&) { clock.advance(1.5); }, false},
        {"remove", [&](Flipped& view) { view.removeAnimation(proxyKey); }, true},
        {"replacement", [&](Flipped& view) { view.addAnimation(proxyKey, fadeOver(5, TimingCurve::linear())); }, true},
        {"removeAll", [](Flipped& view) { view.removeAllAnimations(); }, true},
        {"plain change", [](Flipped& view) { view.setAlpha(0.5); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Flipped view(animator);
        int runs = 0;
        view.addAnimation(proxyKey, fadeOver(1.0, TimingCurve::linear(), [&runs] { ++runs; }));
        c.end(view);
        if (c.removes) {
            EXPECT_EQ(runs, 0) << "not inside the removing call";
            // Delivers what is queued without letting time pass.
            clock.advance(0);
        }
        EXPECT_EQ(runs, 1);
        clock.advance(10);
        EXPECT_EQ(runs, 1);
    }
}

// Reaching the end and being removed are separate events here. The completion belongs to the end,
// and the later removal must not run it again.
TEST_F(Animator, AnAnimationThatStaysCompletesAtItsEndOnly)
{
    Flipped view(animator);
    int runs = 0;
    Animation hold = fadeOver(1.0, TimingCurve::linear(), [&runs] { ++runs; });
    hold.removedOnCompletion = false;
    hold.fillForwards = true;
    // Differs from the animation's last value, so the test can tell a held end (1.0) from the
    // model showing through (0.3).
    view.setAlpha(0.3);
    view.addAnimation("hold", hold);
    clock.advance(2);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(view.hasAnimation("hold"));
    EXPECT_EQ(view.presentation().opacity, 1.0) << "fills forwards";
    view.removeAnimation("hold");
    clock.advance(0);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(view.presentation().opacity, 0.3);
}

// The destructor queues the completion as a removal would. The counter lives outside the block
// because the completion writes to it after the view is gone.
TEST_F(Animator, DestroyingAViewCompletesItsAnimations)
{
    int runs = 0;
    {
        Flipped view(animator);
        view.addAnimation("fade", fadeOver(1.0, TimingCurve::linear(), [&runs] { ++runs; }));
    }
    EXPECT_EQ(runs, 0);
    clock.advance(0);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(animator.isTicking());
}

TEST_F(Animator, TheLastAddedWinsAndAnEarlierOneShowsAgainWhenItGoes)
{
    Flipped view(animator);
    // Runs from a value to the same value, so the presentation shows which animation is in charge,
    // whatever the time.
    const auto hold = [](double value) {
        Animation animation = Animation::basic(LayerProperty::opacity, value, value, 10);
        return animation;
    };
    view.setAlpha(0.5);
    view.addAnimation("first", hold(0.2));
    view.addAnimation("second", hold(0.8));
    EXPECT_EQ(view.presentation().opacity, 0.8);
    view.removeAnimation("second");
    EXPECT_EQ(view.presentation().opacity, 0.2);
    view.removeAnimation("first");
    EXPECT_EQ(view.presentation().opacity, 0.5);
    // The presentation is right at once; the item is checked after some time has passed.
    clock.advance(0.1);
    EXPECT_EQ(view.opacity(), 0.5);
}

TEST_F(Animator, TheTickerRunsOnlyWhileAnimationsExist)
{
    Flipped view(animator);
    EXPECT_FALSE(animator.isTicking());
    view.addAnimation("fade", fadeOver(0.1, TimingCurve::linear()));
    EXPECT_TRUE(animator.isTicking());
    clock.advance(0.2);
    EXPECT_FALSE(animator.isTicking());
    view.addAnimation("fade", fadeOver(0.1, TimingCurve::linear()));
    // Removing the last animation stops the ticker directly, without another tick.
    view.removeAllAnimations();
    EXPECT_FALSE(animator.isTicking());
    EXPECT_EQ(animator.animatedViews(), 0);
}

TEST_F(Animator, AProxyChangeAnimatesFromTheValueOnScreen)
{
    Flipped view(animator);
    view.setFrame({0, 0, 100, 50});
    // The change goes through the proxy, inside the group, which is what makes it animate.
    Motion::animate(animator, 1.0, [&] { view.animator().setFrameOrigin({100, 0}); });
    EXPECT_EQ(view.frame().topLeft(), QPointF(100, 0)) << "the model takes the value at once";
    EXPECT_EQ(view.presentation().position, QPointF(0, 0));
    clock.advance(0.25);
    const double shown = view.presentation().position.x();
    // The ease curve reaches about 0.768 at a quarter of its time, so the view is near x = 76.8
    // when the second change comes.
    EXPECT_NEAR(shown, 100 * Motion::ease().value(0.25), 1e-6);

    // A second change replaces the first and starts where the view is now.
    Motion::animate(animator, 1.0, [&] { view.animator().setFrameOrigin({0, 0}); });
    // Starting from the model value of 100 instead would make the view jump.
    EXPECT_NEAR(view.presentation().position.x(), shown, 1e-9);
    EXPECT_EQ(view.animationKeys(), QStringList{Flipped::keyFor(LayerProperty::position)});

    // A plain change shows at once and leaves named animations alone.
    view.addAnimation("zoom", Animation::basic(LayerProperty::transform, LayerTransform::scaled(0.9), LayerTransform(), 1));
    // Setting the origin directly ends the position animation, whereas "zoom" sits under another
    // key for another property and goes on.
    view.setFrameOrigin({40, 0});
    EXPECT_EQ(view.presentation().position, QPointF(40, 0));
    EXPECT_EQ(view.pos(), QPointF(40, 0));
    EXPECT_EQ(view.animationKeys(), QStringList{"zoom"});
}

// Resizing sets only the size, so it must not end the animation of the position as setting the
// origin would.
TEST_F(Animator, AFrameSizeChangeLeavesAMoveRunning)
{
    Flipped view(animator);
    Motion::animate(animator, 1.0, [&] { view.animator().setFrameOrigin({100, 0}); });
    view.setFrameSize({300, 40});
    EXPECT_TRUE(view.hasAnimation(Flipped::keyFor(LayerProperty::position)));
}

TEST_F(Animator, TransformsInterpolatePartByPartAboutTheCentre)
{
    Flipped view(animator);
    view.setFrame({0, 0, 100, 50});
    const LayerTransform start{{10, 20}, 0.66, 0.0};
    view.addAnimation("zoom", Animation::basic(LayerProperty::transform, start, LayerTransform(), 1.0));
    // Halfway, each part stands at its own mean: (10, 20) becomes (5, 10), and the scale is (0.66
    // + 1) / 2 = 0.83.
    clock.advance(0.5);
    const LayerTransform shown = view.presentation().transform;
    EXPECT_NEAR(shown.translation.x(), 5, 1e-9);
    EXPECT_NEAR(shown.translation.y(), 10, 1e-9);
    EXPECT_NEAR(shown.scale, 0.83, 1e-9);
    // The centre moves by the translation only; a corner moves toward it by the scale.
    const QTransform matrix = start.matrix(view.bounds().size());
    EXPECT_EQ(matrix.map(QPointF(50, 25)), QPointF(60, 45));
    // The corner lies 50 left of and 25 above the centre. Scaled by 0.66 and measured from the
    // moved centre (60, 45), it lands on (27, 28.5).
    EXPECT_EQ(matrix.map(QPointF(0, 0)), QPointF(60 - 0.66 * 50, 45 - 0.66 * 25));
    // The point is 50 to the right of the centre (50, 25); a quarter turn puts it 50 below, at
    // (50, 75), since y grows downwards.
    const QTransform turn = LayerTransform::rotated(std::numbers::pi / 2).matrix({100, 50});
    const QPointF corner = turn.map(QPointF(100, 25));
    EXPECT_NEAR(corner.x(), 50, 1e-9);
    EXPECT_NEAR(corner.y(), 75, 1e-9) << "positive angles turn clockwise on screen";
}

TEST_F(Animator, AGroupCompletesOnceAllItsAnimationsEnd)
{
    Flipped a(animator), b(animator);
    int runs = 0;
    Motion::animate(animator, 0.3, [&] {
        a.animator().setAlpha(0);
        b.animator().setAlpha(0);
    }, [&runs] { ++runs; });
    // One of the two ends early. The group's completion must neither run now nor be lost, but wait
    // for the other view.
    b.removeAnimation(Flipped::keyFor(LayerProperty::opacity));
    clock.advance(0.1);
    EXPECT_EQ(runs, 0) << "a is still fading";
    clock.advance(0.3);
    EXPECT_EQ(runs, 1);
    clock.advance(1);
    EXPECT_EQ(runs, 1);
}

// Two ways to a group without duration: a length of zero, and motion switched off for a length of
// 0.3. In both the value applies within the call and the completion still waits for the clock, so
// callers see one order of events.
TEST_F(Animator, AZeroLengthGroupStillCompletesAfterTheCall)
{
    for (const bool allowed : {true, false}) {
        SCOPED_TRACE(allowed ? "motion allowed" : "motion not allowed");
        Motion::setAllowed(allowed);
        Flipped view(animator);
        int runs = 0;
        Motion::animate(animator, allowed ? 0.0 : 0.3, [&] { view.animator().setAlpha(0.25); }, [&runs] { ++runs; });
        EXPECT_EQ(view.presentation().opacity, 0.25) << "applied at once";
        EXPECT_FALSE(view.hasAnimations());
        EXPECT_EQ(runs, 0);
        clock.advance(0);
        EXPECT_EQ(runs, 1);
    }
}

// The system's setting for reduced motion has the same effect as a zero length: the item is at its
// target before animate returns.
TEST_F(Animator, ReducedMotionMakesGroupsInstant)
{
    System::overrideReduceMotion(true);
    Flipped view(animator);
    int runs = 0;
    Motion::animate(animator, 0.3, [&] { view.animator().setFrameOrigin({5, 5}); }, [&runs] { ++runs; });
    EXPECT_EQ(view.pos(), QPointF(5, 5));
    clock.advance(0);
    EXPECT_EQ(runs, 1);
}

TEST_F(Animator, ACompletionMayStartTheNextAnimation)
{
    Flipped view(animator);
    int runs = 0;
    // Refers to itself by reference, so the function must stay alive until the last fade has
    // ended. It adds the same key again from inside its own completion, when the old animation has
    // to be out of the way.
    std::function<void()> again = [&] {
        if (++runs < 3)
            view.addAnimation("fade", fadeOver(0.1, TimingCurve::linear(), again));
    };
    view.addAnimation("fade", fadeOver(0.1, TimingCurve::linear(), again));
    // The three fades of 0.1 s follow one another within this single advance, and the third starts
    // no other.
    clock.advance(1);
    EXPECT_EQ(runs, 3);
    EXPECT_FALSE(animator.isTicking());
}

}
