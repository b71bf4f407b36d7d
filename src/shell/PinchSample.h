#pragma once

#include <QtGlobal>

#include <cstddef>
#include <optional>

namespace tessera {

// One contact frame of a trackpad, reduced to what a pinch needs. Positions are the pad's
// coordinates from 0 to 1, with y scaled by kYScale (the pad is wider than it is tall).
struct PinchSample {
    static constexpr double kYScale = 0.72;

    qint64 count = 0;    // accepted contacts; 0 for a frame without contacts
    double radius = 0.0; // root-mean-square distance of the contacts from their centroid
    double x = 0.0;      // the centroid
    double y = 0.0;
    double time = 0.0;   // the frame's time in seconds
    qint64 identity = 0; // the contacts' identifiers combined by exclusive or

    bool operator==(const PinchSample&) const = default;

    // The sample of one frame of Multitouch records, or nothing for a frame that says nothing of
    // a pinch: more than 20 records, one or two, or fewer than three usable contacts. Runs on the
    // service's thread at the pad's frame rate: one pass, no allocation.
    [[nodiscard]] static std::optional<PinchSample> reduce(const std::byte* records, qint32 count, double time);
};

}
