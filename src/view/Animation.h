#pragma once

#include "view/LayerState.h"
#include "view/TimingCurve.h"

#include <functional>
#include <vector>

namespace tessera {

// What to animate on one property of a view, and how. A basic animation is a keyframe
// animation with two values. Added to a view under a key with Flipped::addAnimation.
struct Animation {
    LayerProperty property = LayerProperty::opacity;
    std::vector<LayerValue> values;
    // The fraction of a cycle at which each value is reached; empty spaces the values evenly.
    std::vector<double> keyTimes;
    // One curve per segment between two values; empty is linear, a short list repeats its last curve.
    std::vector<TimingCurve> curves;
    double duration = 0.25;
    // Shifts the phase: the animation starts as if it had already run this long.
    double timeOffset = 0.0;
    bool repeatForever = false;
    // Once over, the last value keeps showing while the animation stays on the view.
    bool fillForwards = false;
    bool removedOnCompletion = true;
    // Runs once, after the animation ended or was removed; never inside the call that removed it.
    std::function<void()> completion;

    static Animation basic(LayerProperty property, LayerValue from, LayerValue to, double duration,
                           TimingCurve curve = TimingCurve::linear());
    static Animation keyframes(LayerProperty property, std::vector<LayerValue> values, std::vector<double> keyTimes,
                               std::vector<TimingCurve> curves, double duration);

    // The value at `fraction` (0…1) of one cycle.
    LayerValue valueAt(double fraction) const;
};

}
