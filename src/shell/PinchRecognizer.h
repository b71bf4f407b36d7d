#pragma once

#include "shell/PinchEvent.h"
#include "shell/PinchSample.h"

#include <QtGlobal>

#include <optional>

namespace tessera {

// Tells a pinch from the samples of one trackpad: idle until a sample with the fingers spread
// enough arms it, then a decision on the direction once the radius changes clearly more than the
// centroid drifts, then reports of the progress until the fingers lift, pause, change or grow in
// number. A touch rejected before the decision stays rejected until the fingers lift or pause.
struct PinchRecognizer {
    static constexpr double kCommit = 0.48;

    qint64 fingers = 4;
    std::optional<PinchSample> start; // the reference sample of the gesture
    std::optional<PinchSample> last;  // the latest sample with enough contacts
    std::optional<bool> inward;       // the direction, once decided
    double amount = 0.0;              // the progress last reported
    bool invalid = false;             // the touch is rejected

    bool operator==(const PinchRecognizer&) const = default;

    // Takes one sample; a report when the gesture moved or ended.
    [[nodiscard]] std::optional<PinchEvent> feed(const PinchSample& sample);

    // Whether a cleared recognizer rejects the touch that goes on.
    enum class Rejection { none, touch };
    // Forgets the gesture; `fingers` stays.
    void clear(Rejection rejection);
    // The final report of a gesture under way, with this commit, and clears; nothing without one.
    [[nodiscard]] std::optional<PinchEvent> end(bool commit, Rejection rejection);
};

}
