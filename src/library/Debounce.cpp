/*
 * Holds an action back until no further request has come for the set delay. A request hands the
 * timer a wrapper in place of the previous one; when it fires, the wrapper clears the pending flag
 * and runs the action. Cancelling clears the flag and stops the timer.
 */
#include "library/Debounce.h"

#include <QTimer>

namespace tessera {
namespace {

class EventLoopTimer final : public Debounce::Timer {
public:
    EventLoopTimer()
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // The call may start the timer again, so it runs from a copy.
            const std::function<void()> fire = std::move(m_fire);
            if (fire)
                fire();
        });
    }

    void start(std::chrono::milliseconds delay, std::function<void()> fire) override
    {
        m_fire = std::move(fire);
        m_timer.start(delay);
    }

    void stop() override
    {
        m_timer.stop();
        // Releases what the dropped call captured.
        m_fire = nullptr;
    }

private:
    QTimer m_timer;
    std::function<void()> m_fire;
};

}

Debounce::Debounce(std::chrono::milliseconds delay, std::unique_ptr<Timer> timer)
    : m_delay(delay)
    , m_timer(timer ? std::move(timer) : std::make_unique<EventLoopTimer>())
{
}

Debounce::~Debounce() = default;

void Debounce::schedule(std::function<void()> action)
{
    m_pending = true;
    m_timer->start(m_delay, [this, action = std::move(action)] {
        // Cleared first, so an action that schedules again leaves the flag set.
        m_pending = false;
        action();
    });
}

void Debounce::cancel()
{
    m_pending = false;
    m_timer->stop();
}

}
