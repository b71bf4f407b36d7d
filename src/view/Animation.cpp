/*
 * Builds keyframe descriptions and computes the value they show at one point of a cycle. The two
 * factories only fill the struct and don't check that the lists match; valueAt copes with missing
 * or short ones. It finds the segment that holds the fraction, shapes the progress inside it with
 * that segment's curve and has mix blend the two values at its ends.
 */
#include "Animation.h"

#include <algorithm>

namespace tessera {
namespace {

LayerValue mix(const LayerValue& from, const LayerValue& to, double fraction)
{
    if (const auto* a = std::get_if<double>(&from)) {
        if (const auto* b = std::get_if<double>(&to))
            return *a + (*b - *a) * fraction;
    } else if (const auto* a = std::get_if<QPointF>(&from)) {
        if (const auto* b = std::get_if<QPointF>(&to))
            return *a + (*b - *a) * fraction;
    } else if (const auto* a = std::get_if<LayerTransform>(&from)) {
        if (const auto* b = std::get_if<LayerTransform>(&to))
            return LayerTransform::interpolate(*a, *b, fraction);
    }
    // Values of different kinds, or of a kind not blended above, hold `from` until the fraction
    // reaches 1 and then switch to `to`.
    return fraction < 1.0 ? from : to;
}

}

Animation Animation::basic(LayerProperty property, LayerValue from, LayerValue to, double duration, TimingCurve curve)
{
    Animation animation;
    animation.property = property;
    animation.values = {std::move(from), std::move(to)};
    animation.curves = {curve};
    animation.duration = duration;
    return animation;
}

Animation Animation::keyframes(LayerProperty property, std::vector<LayerValue> values, std::vector<double> keyTimes,
                               std::vector<TimingCurve> curves, double duration)
{
    Animation animation;
    animation.property = property;
    animation.values = std::move(values);
    animation.keyTimes = std::move(keyTimes);
    animation.curves = std::move(curves);
    animation.duration = duration;
    return animation;
}

LayerValue Animation::valueAt(double fraction) const
{
    const size_t count = values.size();
    if (count == 0)
        return 0.0;
    if (count == 1)
        return values.front();
    fraction = std::clamp(fraction, 0.0, 1.0);
    // A list of key times whose length differs from the values' is ignored, and the values are
    // spaced evenly.
    const bool timed = keyTimes.size() == count;
    const auto keyTime = [&](size_t i) { return timed ? keyTimes[i] : double(i) / double(count - 1); };
    // Three evenly spaced values sit at 0, 0.5 and 1, so 0.75 gives segment 1 and a local progress
    // of 0.5. The bound keeps `segment + 1` a valid index.
    size_t segment = 0;
    while (segment + 2 < count && fraction >= keyTime(segment + 1))
        ++segment;
    const double start = keyTime(segment);
    const double span = keyTime(segment + 1) - start;
    // Equal key times leave no span to divide by, so the segment counts as done and shows its
    // later value.
    const double local = span > 0 ? std::clamp((fraction - start) / span, 0.0, 1.0) : 1.0;
    const TimingCurve curve = curves.empty() ? TimingCurve::linear() : curves[std::min(segment, curves.size() - 1)];
    return mix(values[segment], values[segment + 1], curve.value(local));
}

}
