/*
 * Reduces one frame of raw contact records to a count, a centroid, a radius and an identity.
 * reduce() drops records in another state or with coordinates out of bounds, sums up the rest in
 * one pass, and derives the result from the sums.
 */
#include "PinchSample.h"

#include "platform/Multitouch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tessera {
namespace {

constexpr qint32 kMostRecords = 20;
constexpr qint32 kFewestContacts = 3;
constexpr double kBound = 1.1;

template<typename T>
T field(const std::byte* record, qsizetype offset)
{
    // Copied bytewise, because a record's field need not be aligned for T and a cast pointer would
    // break the aliasing rules.
    T value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

}

std::optional<PinchSample> PinchSample::reduce(const std::byte* records, qint32 count, double time)
{
    if (count > kMostRecords)
        return std::nullopt;
    // An empty frame still yields a sample: its count of 0 is what tells PinchRecognizer::feed()
    // of a lift.
    if (count == 0)
        return PinchSample{.time = time};
    if (!records || count < kFewestContacts)
        return std::nullopt;

    qint64 accepted = 0;
    double sumX = 0;
    double sumY = 0;
    double sumSquares = 0;
    qint64 identity = 0;
    for (qint32 i = 0; i < count; ++i) {
        const std::byte* record = records + qsizetype(i) * Multitouch::kRecordSize;
        const qint32 state = field<qint32>(record, Multitouch::kStateOffset);
        const double x = field<float>(record, Multitouch::kXOffset);
        const double y = field<float>(record, Multitouch::kYOffset) * kYScale;
        // Written so that a NaN coordinate fails too.
        if ((state != Multitouch::kTouchBegan && state != Multitouch::kTouching) || !(x >= 0 && x <= kBound)
            || !(y >= 0 && y <= kBound))
            continue;
        ++accepted;
        sumX += x;
        sumY += y;
        sumSquares += x * x + y * y;
        // Exclusive or ignores order, so the same contacts listed differently keep the same
        // identity.
        identity ^= qint64(field<qint32>(record, Multitouch::kIdentifierOffset));
    }
    if (accepted < kFewestContacts)
        return std::nullopt;

    const double n = double(accepted);
    const double x = sumX / n;
    const double y = sumY / n;
    // The mean square minus the square of the mean: contacts at x 0.3, 0.5 and 0.7 on one height
    // give 0.2767 - 0.25, a radius of about 0.163. Rounding can push the difference slightly below
    // zero, where the root would be NaN.
    const double radius = std::sqrt(std::max(0.0, sumSquares / n - (x * x + y * y)));
    return PinchSample{.count = accepted, .radius = radius, .x = x, .y = y, .time = time, .identity = identity};
}

}
