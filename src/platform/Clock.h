#pragma once

#include <functional>
#include <memory>

namespace tessera {

// The program's source of time. Everything timed (debounced saves, retries, polls, holds,
// animation frames) reads `now()` and schedules its timers here, so that tests can swap in a
// ManualClock and advance time instead of sleeping. Main thread only.
class Clock {
public:
    // Precise timers keep to the millisecond; coarse ones may be batched by a few percent.
    enum class Precision { coarse, precise };

    // Owns one scheduled timer: destroying, cancelling or reassigning it stops the timer.
    // A timer may destroy its own handle, or its owner, while it fires.
    class Timer {
    public:
        class Scheduled {
        public:
            virtual ~Scheduled() = default;
            virtual bool isActive() const = 0;
        };

        Timer() = default;
        explicit Timer(std::unique_ptr<Scheduled> scheduled) : m_scheduled(std::move(scheduled)) {}
        Timer(Timer&&) noexcept = default;
        Timer& operator=(Timer&&) noexcept = default;

        // A one-shot timer that has fired, a cancelled one and an empty handle are inactive.
        bool isActive() const { return m_scheduled && m_scheduled->isActive(); }
        void cancel() { m_scheduled.reset(); }

    private:
        std::unique_ptr<Scheduled> m_scheduled;
    };

    virtual ~Clock() = default;

    // Seconds on a monotonic scale; only differences mean something.
    virtual double now() const = 0;
    // Seconds since 1970 (UTC) by the calendar: what dates and clock faces show. It may jump.
    virtual double wallTime() const = 0;

    // Runs `action` once, `seconds` from now (0: as soon as the event loop comes round).
    [[nodiscard]] Timer after(double seconds, std::function<void()> action, Precision precision = Precision::coarse);
    // Runs `action` every `seconds` (at least one millisecond) until the timer is stopped.
    [[nodiscard]] Timer every(double seconds, std::function<void()> action, Precision precision = Precision::coarse);

    // The clock of the running program: QElapsedTimer for `now`, QTimer for timers.
    static Clock& system();

protected:
    // A repeating timer has an interval above zero; a one-shot timer has none.
    virtual std::unique_ptr<Timer::Scheduled> schedule(double delay, double interval, Precision precision,
                                                       std::function<void()> action) = 0;
};

}
