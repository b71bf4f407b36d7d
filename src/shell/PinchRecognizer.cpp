/*
 * Turns a stream of touch samples into pinch reports, one feed() per sample. The first sample
 * spread widely enough becomes `start`, and later ones are measured against it until `inward`
 * holds a direction; from then on feed() reports progress. Lifts, pauses and changed contacts go
 * through end(), which builds the last report and resets the state.
 */
#include "PinchRecognizer.h"

#include <algorithm>
#include <cmath>

namespace tessera {
namespace {

// Times are in seconds and distances in the samples' pad units; the shares are multiplied by the
// starting radius.
constexpr double kLongestPause = 0.24;
constexpr double kSmallestStartRadius = 0.045;
constexpr double kDecisionWindow = 1.8;
constexpr double kLargestDrift = 0.12;
constexpr double kDecisionShare = 0.085;
constexpr double kSmallestDecision = 0.014;
constexpr double kDriftFactor = 2.2;
constexpr double kDeadZone = 0.012;
constexpr double kSpanShare = 0.4;
constexpr double kSmallestSpan = 0.061;

}

// On a lift, `inward` is tested as an optional: it asks whether a direction was decided, so an
// outward pinch can commit too.
std::optional<PinchEvent> PinchRecognizer::feed(const PinchSample& sample)
{
    // Lift: the fingers that are left decide nothing, and the next touch starts afresh.
    if (sample.count < fingers)
        return end(inward && amount >= kCommit, Rejection::none);
    // A pause ends the gesture; the sample after it belongs to no gesture yet.
    if (last && sample.time - last->time > kLongestPause)
        return end(false, Rejection::none);
    // Stored even for a rejected touch, so that a pause is measured from its latest sample.
    last = sample;
    if (invalid)
        return std::nullopt;
    if (sample.count > fingers)
        return end(false, Rejection::touch);

    if (!start) {
        if (sample.radius > kSmallestStartRadius)
            start = sample;
        return std::nullopt;
    }
    // Other contacts than those the gesture started with.
    if (sample.identity != start->identity)
        return end(false, Rejection::touch);

    // Positive when the fingers have moved together.
    const double delta = start->radius - sample.radius;
    const double drift = std::hypot(sample.x - start->x, sample.y - start->y);
    if (!inward) {
        // These limits hold only until the direction is decided; a pinch under way may drift
        // further and last longer.
        if (drift > kLargestDrift || sample.time - start->time > kDecisionWindow) {
            invalid = true;
            return std::nullopt;
        }
        // A start radius of 0.2 needs a change above 0.017; one of 0.1 would give 0.0085, so the
        // floor of 0.014 applies.
        const double threshold = std::max(kDecisionShare * start->radius, kSmallestDecision);
        if (!(std::abs(delta) > threshold) || !(drift < kDriftFactor * std::abs(delta)))
            return std::nullopt;
        inward = delta > 0;
    }
    // Movement in the decided direction; going back lowers it, and the clamp stops at 0.
    const double closed = *inward ? delta : -delta;
    const double span = std::max(kSpanShare * start->radius, kSmallestSpan);
    // From a start radius of 0.2 the span is 0.08, so closing by 0.052 gives (0.052 - 0.012) /
    // 0.08 = 0.5, just past kCommit.
    amount = std::clamp((closed - kDeadZone) / span, 0.0, 1.0);
    return PinchEvent{.inward = *inward, .progress = amount};
}

void PinchRecognizer::clear(Rejection rejection)
{
    start.reset();
    last.reset();
    inward.reset();
    amount = 0.0;
    invalid = rejection == Rejection::touch;
}

std::optional<PinchEvent> PinchRecognizer::end(bool commit, Rejection rejection)
{
    // Built before clear(), which wipes the direction and the amount.
    std::optional<PinchEvent> event;
    if (inward)
        event = PinchEvent{.inward = *inward, .progress = amount, .ended = true, .commit = commit};
    clear(rejection);
    return event;
}

}
