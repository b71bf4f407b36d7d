/*
 * Keeps timers as a list of shared entries and runs their actions on the caller's thread inside
 * advance(). schedule() puts an Entry in the list and shares it with the Handle it returns.
 * Destroying the handle only marks the entry inactive and frees its action; the next advance()
 * erases it.
 */
#include "ManualClock.h"

#include <algorithm>
#include <cassert>

namespace tessera {
namespace {

// Time steps add up with rounding errors; a timer due within this much of the target still fires.
constexpr double kSlack = 1e-9;

}

struct ManualClock::Entry {
    double start = 0;
    double delay = 0;
    double interval = 0;
    std::uint64_t fired = 0;
    std::uint64_t sequence = 0;
    bool active = true;
    std::shared_ptr<std::function<void()>> action;

    // Computed from the start so that a repeating timer does not drift.
    double due() const { return start + delay + double(fired) * interval; }
};

class ManualClock::Handle final : public Clock::Timer::Scheduled {
public:
    explicit Handle(std::shared_ptr<Entry> entry) : m_entry(std::move(entry)) {}
    ~Handle() override
    {
        m_entry->active = false;
        m_entry->action.reset();
    }
    bool isActive() const override { return m_entry->active; }

private:
    std::shared_ptr<Entry> m_entry;
};

std::unique_ptr<Clock::Timer::Scheduled> ManualClock::schedule(double delay, double interval, Precision,
                                                               std::function<void()> action)
{
    auto entry = std::make_shared<Entry>();
    entry->start = m_now;
    entry->delay = delay;
    entry->interval = interval;
    entry->sequence = m_sequence++;
    entry->action = std::make_shared<std::function<void()>>(std::move(action));
    m_entries.push_back(entry);
    return std::make_unique<Handle>(std::move(entry));
}

void ManualClock::advance(double seconds)
{
    assert(!m_advancing && "a timer must not advance the clock");
    m_advancing = true;
    const double target = m_now + std::max(seconds, 0.0);
    for (;;) {
        std::erase_if(m_entries, [](const auto& entry) { return !entry->active; });
        auto next = std::min_element(m_entries.begin(), m_entries.end(), [](const auto& a, const auto& b) {
            return a->due() != b->due() ? a->due() < b->due() : a->sequence < b->sequence;
        });
        if (next == m_entries.end() || (*next)->due() > target + kSlack)
            break;
        // The action may schedule timers and so reallocate the list, which would invalidate
        // `next`.
        const std::shared_ptr<Entry> entry = *next;
        // The slack lets a timer fire a hair past the target; the clamp keeps the clock from
        // passing the target or running backwards.
        m_now = std::clamp(entry->due(), m_now, target);
        ++entry->fired;
        // A new sequence number puts a repeating timer behind others due at the same time. Started
        // at 0 with delay 1 and interval 0.5, it falls due at 1, 1.5 and 2.
        if (entry->interval > 0)
            entry->sequence = m_sequence++;
        else
            entry->active = false;
        // The action may destroy its own handle, which resets entry->action; this copy keeps the
        // function alive until it returns.
        const auto action = entry->action;
        (*action)();
    }
    m_now = target;
    m_advancing = false;
}

int ManualClock::pendingTimers() const
{
    return int(std::count_if(m_entries.begin(), m_entries.end(), [](const auto& entry) { return entry->active; }));
}

}
