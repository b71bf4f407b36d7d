#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace tessera {

// Runs an action once, a fixed delay after the last of a run of requests: each request puts the
// action off again. The delay runs on a Timer, the Qt event loop's unless another is given.
class Debounce {
public:
    // The seam where the delay runs; tests and a shared clock give their own.
    class Timer {
    public:
        virtual ~Timer() = default;
        // Calls `fire` once, `delay` from now, in place of a call that is still pending.
        virtual void start(std::chrono::milliseconds delay, std::function<void()> fire) = 0;
        virtual void stop() = 0;
    };

    explicit Debounce(std::chrono::milliseconds delay, std::unique_ptr<Timer> timer = nullptr);
    ~Debounce();
    Debounce(const Debounce&) = delete;
    Debounce& operator=(const Debounce&) = delete;

    // Runs `action` after the delay, dropping the action of an earlier request still pending.
    void schedule(std::function<void()> action);
    void cancel();
    bool pending() const { return m_pending; }

    std::chrono::milliseconds delay() const { return m_delay; }

private:
    std::chrono::milliseconds m_delay;
    std::unique_ptr<Timer> m_timer;
    bool m_pending = false;
};

}
