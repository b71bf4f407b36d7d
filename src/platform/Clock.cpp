/*
 * Turns times in seconds into Qt timers and provides the system clock. after() and every() bring
 * their arguments into range and pass them to the virtual schedule(), which for the system clock
 * makes a QtScheduled around one QTimer. The returned Timer owns that object, so dropping the
 * handle stops the timer. Actions run from the event loop.
 */
#include "Clock.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace tessera {
namespace {

constexpr double kShortestInterval = 0.001;

std::chrono::milliseconds milliseconds(double seconds)
{
    const double value = std::round(std::max(seconds, 0.0) * 1000.0);
    // Capped at the largest int, which is what a QTimer interval can hold; 0.25 s gives 250 and
    // 0.0004 s rounds to 0.
    return std::chrono::milliseconds(static_cast<qint64>(std::min(value, double(std::numeric_limits<int>::max()))));
}

// One QTimer. It is deleted later when its own action destroys the handle while firing.
class QtScheduled final : public Clock::Timer::Scheduled {
public:
    QtScheduled(double delay, double interval, Clock::Precision precision, std::function<void()> action)
        : m_action(std::make_shared<std::function<void()>>(std::move(action)))
        , m_timer(new QTimer)
    {
        m_timer->setTimerType(precision == Clock::Precision::precise ? Qt::PreciseTimer : Qt::CoarseTimer);
        m_timer->setSingleShot(interval <= 0);
        m_timer->setInterval(milliseconds(delay));
        QObject::connect(m_timer, &QTimer::timeout, [this, interval] {
            if (interval > 0)
                m_timer->setInterval(milliseconds(interval));
            // These copies keep the action and the counter alive if the action destroys this
            // object, and its members with it.
            const auto action = m_action;
            const auto alive = m_alive;
            m_firing = true;
            (*action)();
            // A count of 1 means that m_alive is gone and this object too, so no member may be
            // touched; while it lives, the count is at least 2.
            if (alive.use_count() > 1)
                m_firing = false;
        });
        m_timer->start();
    }

    ~QtScheduled() override
    {
        m_timer->stop();
        m_timer->disconnect();
        // A QTimer must not be deleted inside its own timeout signal, so the event loop deletes it
        // afterwards.
        if (m_firing)
            m_timer->deleteLater();
        else
            delete m_timer;
    }

    bool isActive() const override { return m_timer->isActive(); }

private:
    std::shared_ptr<std::function<void()>> m_action;
    // Tells a firing action whether it destroyed this object.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    QTimer* m_timer;
    bool m_firing = false;
};

class SystemClock final : public Clock {
public:
    SystemClock() { m_elapsed.start(); }

    double now() const override { return double(m_elapsed.nsecsElapsed()) / 1e9; }
    double wallTime() const override { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }

protected:
    std::unique_ptr<Timer::Scheduled> schedule(double delay, double interval, Precision precision,
                                               std::function<void()> action) override
    {
        return std::make_unique<QtScheduled>(delay, interval, precision, std::move(action));
    }

private:
    QElapsedTimer m_elapsed;
};

}

Clock::Timer Clock::after(double seconds, std::function<void()> action, Precision precision)
{
    return Timer(schedule(std::max(seconds, 0.0), 0.0, precision, std::move(action)));
}

Clock::Timer Clock::every(double seconds, std::function<void()> action, Precision precision)
{
    // The lower bound also keeps every(0) repeating, since QtScheduled takes an interval of 0 as
    // one-shot.
    const double interval = std::max(seconds, kShortestInterval);
    return Timer(schedule(interval, interval, precision, std::move(action)));
}

Clock& Clock::system()
{
    static SystemClock clock;
    return clock;
}

}
