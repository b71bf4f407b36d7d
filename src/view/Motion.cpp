/*
 * Gates animation on a process-wide flag and the desktop's reduce-motion setting, and supplies the
 * shared timing curve. Grouped changes and fades both consult `isOn()` when they start, so a later
 * switch does not reach animations already handed over.
 */
#include "Motion.h"

#include "platform/System.h"
#include "view/Animator.h"
#include "view/Flipped.h"

namespace tessera {
namespace {

bool& allowedFlag()
{
    static bool allowed = true;
    return allowed;
}

}

bool Motion::allowed()
{
    return allowedFlag();
}

void Motion::setAllowed(bool allowed)
{
    allowedFlag() = allowed;
}

bool Motion::isOn()
{
    return allowed() && !System::reduceMotion();
}

TimingCurve Motion::ease()
{
    return {0.2, 0.79, 0.19, 1.0};
}

const QEasingCurve& Motion::easingCurve()
{
    static const QEasingCurve curve = [] {
        QEasingCurve result(QEasingCurve::BezierSpline);
        const TimingCurve ease = Motion::ease();
        // The spline starts at (0, 0) by itself, but its end point (1, 1) has to be given.
        result.addCubicBezierSegment({ease.x1(), ease.y1()}, {ease.x2(), ease.y2()}, {1.0, 1.0});
        return result;
    }();
    return curve;
}

void Motion::animate(Animator& animator, double duration, const std::function<void()>& changes,
                     std::function<void()> completion)
{
    // With motion off the group still opens, at zero duration, so `changes` and `completion` take
    // the same route either way.
    animator.beginGroup(isOn() ? duration : 0.0, ease(), std::move(completion));
    if (changes)
        changes();
    animator.endGroup();
}

const QString& Motion::visibilityKey()
{
    static const QString key = QStringLiteral("visibility");
    return key;
}

void Motion::fade(Flipped* view, double from, double to, double duration)
{
    if (!view)
        return;
    // Removed before the early return, so that an earlier fade held at 0 cannot keep hiding the
    // view when no new one starts.
    view->removeAnimation(visibilityKey());
    if (!isOn() || from == to)
        return;
    Animation animation = Animation::basic(LayerProperty::opacity, from, to, duration, ease());
    animation.fillForwards = true;
    animation.removedOnCompletion = to == 1.0;
    view->addAnimation(visibilityKey(), std::move(animation));
}

}
