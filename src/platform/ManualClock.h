#pragma once

#include "platform/Clock.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tessera {

// A clock that moves only when told to, for tests: `advance` walks time forward and fires every
// timer that falls due on the way, in time order (ties in the order they were scheduled),
// including timers that a firing timer schedules inside the same span. Its wall time starts at
// `wallStart` and moves with `advance`.
class ManualClock final : public Clock {
public:
    // 2027-01-15 08:00 UTC.
    static constexpr double kWallStart = 1'800'000'000.0;

    explicit ManualClock(double start = 0.0, double wallStart = kWallStart) : m_now(start), m_wallOffset(wallStart - start) {}

    double now() const override { return m_now; }
    double wallTime() const override { return m_now + m_wallOffset; }

    // Moves time forward by `seconds` (0 fires what is due now). Not to be called from a timer.
    void advance(double seconds);
    // Timers that are still scheduled.
    int pendingTimers() const;

protected:
    std::unique_ptr<Timer::Scheduled> schedule(double delay, double interval, Precision precision,
                                               std::function<void()> action) override;

private:
    struct Entry;
    class Handle;

    double m_now;
    double m_wallOffset;
    std::uint64_t m_sequence = 0;
    bool m_advancing = false;
    std::vector<std::shared_ptr<Entry>> m_entries;
};

}
