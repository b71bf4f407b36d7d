#pragma once

#include "view/TimingCurve.h"

#include <QEasingCurve>
#include <QString>

#include <functional>

namespace tessera {

class Animator;
class Flipped;

// The one place that decides whether and how the launcher animates. Motion is on while it is
// allowed (the "floatMotion" preference, applied at each presentation) and the desktop does not
// ask to reduce motion, which is read anew at every use.
class Motion {
public:
    Motion() = delete;

    static bool allowed();
    static void setAllowed(bool allowed);
    static bool isOn();

    // The launcher's curve: a cubic Bézier through (0.2, 0.79) and (0.19, 1.0).
    static TimingCurve ease();
    // The same curve for Qt's own animations (the panel's fade and zoom).
    static const QEasingCurve& easingCurve();

    // Runs `changes` in an animation group of `animator` lasting `duration` when motion is on and
    // 0 otherwise, timed by `ease()`. Only changes through animator proxies of that animator's
    // views animate. `completion` runs once every animation of the group has ended or been
    // removed; a group without any still completes, soon after this call.
    static void animate(Animator& animator, double duration, const std::function<void()>& changes,
                        std::function<void()> completion = {});

    // Replaces the view's "visibility" animation: when motion is on and `from` differs from `to`,
    // an opacity animation from `from` to `to` that fills forwards and is removed on completion
    // only when it ends at 1, so a fade to 0 keeps the view clear until the next fade. The view's
    // alpha is left to the caller. Does nothing without a view.
    static void fade(Flipped* view, double from, double to, double duration);

    static const QString& visibilityKey();
};

}
