#include "Animator.h"

#include "view/Flipped.h"

#include <algorithm>
#include <cassert>

namespace tessera {

namespace {

Animator* scoped = nullptr;

}

Animator::Animator(Clock& clock) : m_clock(clock) {}

Animator::~Animator()
{
    assert(m_liveViews == 0 && "views must not outlive their animator");
}

Animator& Animator::shared()
{
    if (scoped)
        return *scoped;
    // Never destroyed: views may live until the very end of the program.
    static Animator* const program = new Animator(Clock::system());
    return *program;
}

Animator::Scope::Scope(Animator& animator) : m_previous(scoped)
{
    scoped = &animator;
}

Animator::Scope::~Scope()
{
    scoped = m_previous;
}

void Animator::beginGroup(double duration, TimingCurve curve, std::function<void()> completion)
{
    auto group = std::make_shared<Group>();
    group->completion = std::move(completion);
    m_groups.push_back({duration, curve, std::move(group)});
}

void Animator::endGroup()
{
    if (m_groups.empty())
        return;
    const std::shared_ptr<Group> group = std::move(m_groups.back().group);
    m_groups.pop_back();
    group->closed = true;
    if (group->pending == 0 && group->completion)
        defer({std::exchange(group->completion, {}), nullptr});
}

void Animator::attach(Flipped* view)
{
    if (std::find(m_views.begin(), m_views.end(), view) == m_views.end())
        m_views.push_back(view);
    if (!m_ticker.isActive())
        m_ticker = m_clock.every(kFrameInterval, [this] { tick(); }, Clock::Precision::precise);
}

void Animator::detach(Flipped* view)
{
    std::erase(m_views, view);
    if (m_views.empty())
        m_ticker.cancel();
}

void Animator::tick()
{
    const double now = m_clock.now();
    std::vector<Finished> finished;
    // Views run no outside code here, so the list stays as it is while it is walked.
    for (Flipped* view : m_views)
        view->advance(now, finished);
    std::erase_if(m_views, [](const Flipped* view) { return !view->hasAnimations(); });
    if (m_views.empty())
        m_ticker.cancel();
    run(finished);
}

void Animator::defer(Finished finished)
{
    m_deferred.push_back(std::move(finished));
    if (!m_flush.isActive())
        m_flush = m_clock.after(0, [this] { flush(); });
}

void Animator::flush()
{
    std::vector<Finished> finished;
    finished.swap(m_deferred);
    run(finished);
}

void Animator::run(std::vector<Finished>& finished)
{
    for (Finished& item : finished) {
        if (item.completion)
            item.completion();
        if (Group* group = item.group.get()) {
            --group->pending;
            if (group->closed && group->pending == 0 && group->completion)
                std::exchange(group->completion, {})();
        }
    }
}

}
