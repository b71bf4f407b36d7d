#pragma once

namespace tessera {

// One report of the trackpad pinch.
struct PinchEvent {
    bool inward = false;   // the fingers move together
    double progress = 0.0; // 0 to 1
    bool ended = false;    // the gesture is over
    bool commit = false;   // the gesture went far enough to count

    bool operator==(const PinchEvent&) const = default;
};

}
