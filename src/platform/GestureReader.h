#pragma once

#include <QPointF>

#include <variant>

class QNativeGestureEvent;

namespace tessera {

// Reads the touchpad gestures that Qt reports as native gestures (XInput 2.4 on X11, pointer
// gestures on Wayland) the way the launcher uses them: a horizontal swipe of three or more
// fingers is one page swipe once it has travelled far enough, and a pinch is a run of
// magnification steps. One reader follows the gestures of one view, in order.
class GestureReader {
public:
    // A swipe, once per gesture: its horizontal travel so far, negative towards the left.
    struct Swipe {
        double deltaX = 0;
        bool operator==(const Swipe&) const = default;
    };
    // A step of a pinch: the first of a gesture begins it; the magnification is the change of
    // scale since the step before, positive as the fingers spread.
    struct Magnify {
        enum class Phase { began, changed };
        Phase phase = Phase::changed;
        double magnification = 0;
        bool operator==(const Magnify&) const = default;
    };
    using Gesture = std::variant<std::monostate, Swipe, Magnify>;

    static constexpr int kSwipeFingers = 3;
    // Points of horizontal travel, and more than the vertical, before a swipe counts.
    static constexpr double kSwipeTravel = 60;

    [[nodiscard]] Gesture read(const QNativeGestureEvent& event);

private:
    void restart();

    QPointF m_travel;
    bool m_swiped = false;
    bool m_pinching = false;
};

}
