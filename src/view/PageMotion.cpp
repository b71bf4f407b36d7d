#include "PageMotion.h"

#include <algorithm>
#include <cmath>

namespace tessera {
namespace {

// Samples further apart than this leave the speed alone; closer ones count as at least this far apart.
constexpr double kSpeedGap = 0.12;
constexpr double kShortestGap = 0.005;
constexpr double kSpeedWeight = 0.45;
// A release this soon after the last sample flings by this share of a second of the speed.
constexpr double kFlingWindow = 0.11;
constexpr double kFlingShare = 0.13;
// A drag turns past a share of the width, or with its fling past a shorter distance.
constexpr double kLeastTravel = 10;
constexpr double kTurnShare = 0.24;
constexpr double kFlingTurnShare = 0.2;
constexpr double kFlingTurnLimit = 215;
// The wheel sums steps less than this far apart, and waits this long after a turn.
constexpr double kWheelGap = 0.16;
constexpr double kWheelCooldown = 0.29;
constexpr double kPreciseThreshold = 16;
constexpr double kLineThreshold = 0.1;

}

void PageMotion::add(double delta, double timestamp, double width)
{
    if (!active) {
        active = true;
        amount = 0;
        speed = 0;
    }
    const double dt = timestamp - time;
    if (dt > 0 && dt < kSpeedGap)
        speed = delta / std::max(dt, kShortestGap) * kSpeedWeight + speed * (1 - kSpeedWeight);
    amount = std::clamp(amount + delta, -width, width);
    time = timestamp;
    ++token;
}

int PageMotion::finish(double width, double timestamp, End end)
{
    if (end == End::cancelled) {
        reset();
        return 0;
    }
    const double fling = timestamp - time <= kFlingWindow ? speed * kFlingShare : 0;
    const double flung = amount + fling;
    const bool far = std::abs(amount) > kTurnShare * width || std::abs(flung) > std::min(kFlingTurnShare * width, kFlingTurnLimit);
    const bool turns = std::abs(amount) > kLeastTravel && far && flung * amount > 0;
    const int result = !turns ? 0 : amount < 0 ? 1 : -1;
    reset();
    return result;
}

int PageMotion::wheel(double delta, ScrollSample::Kind kind, double timestamp)
{
    if (timestamp - wheelTime > kWheelGap || delta * wheelSum < 0)
        wheelSum = 0;
    wheelTime = timestamp;
    if (timestamp - wheelTurn < kWheelCooldown)
        return 0;
    wheelSum += delta;
    const double threshold = kind == ScrollSample::Kind::precise ? kPreciseThreshold : kLineThreshold;
    if (std::abs(wheelSum) < threshold)
        return 0;
    const double sum = wheelSum;
    wheelSum = 0;
    wheelTurn = timestamp;
    return sum < 0 ? 1 : -1;
}

}
