/*
 * Keeps one list of animated views and one of views waiting for layout. The ticker runs while the
 * first list has entries: tick advances the views, drops those without animations and then runs
 * the completions, while deferred completions reach the same run through flush. A group's
 * completion falls due once the group is closed and its pending count is zero, which endGroup and
 * run both check. Marked views wait until the queued pass, a paint event or a direct call brings
 * them to layOutMarked.
 */
#include "Animator.h"

#include "view/Flipped.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <cassert>

namespace tessera {
namespace {

int depth(const QGraphicsItem* item)
{
    int result = 0;
    for (const QGraphicsItem* parent = item->parentItem(); parent; parent = parent->parentItem())
        ++result;
    return result;
}

}

// Runs the pending layouts before any widget paints, whichever comes first: the posted pass or
// a paint that was already queued. As the context of the posted pass, it drops the pass when the
// animator goes.
class Animator::LayoutPass final : public QObject {
public:
    explicit LayoutPass(Animator& animator) : m_animator(animator)
    {
        if (QCoreApplication* application = QCoreApplication::instance())
            application->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The layouts run before the paint event is passed on, so the widget paints their result.
        if (event->type() == QEvent::Paint && !m_animator.m_layouts.empty())
            m_animator.layoutMarked();
        return QObject::eventFilter(watched, event);
    }

private:
    Animator& m_animator;
};

Animator::Animator(Clock& clock) : m_clock(clock), m_layoutPass(std::make_unique<LayoutPass>(*this)) {}

Animator::~Animator()
{
    assert(m_liveViews == 0 && "views must not outlive their animator");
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
    // With nothing pending, no later animation end would trigger the completion. It is handed on
    // with a null group, so that run doesn't lower the pending count below zero.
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
    // Completions run last and from a local list: they may attach or detach views, which would
    // upset the walk over m_views above.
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
    // Swapping first means that a completion which defers another adds to the emptied member, not
    // to the list being walked.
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
            // With two animations pending in a closed group, the first end leaves 1 and the second
            // reaches 0 and runs the group's completion, after that animation's own. While the
            // group is still open, reaching 0 runs nothing, as more animations may join; endGroup
            // checks again.
            if (group->closed && group->pending == 0 && group->completion)
                std::exchange(group->completion, {})();
        }
    }
}

void Animator::markForLayout(Flipped* view)
{
    m_layouts.push_back(view);
    postLayoutPass();
}

void Animator::forgetLayout(Flipped* view)
{
    std::erase(m_layouts, view);
}

void Animator::postLayoutPass()
{
    // One queued pass serves all views marked before it runs. Without an application object
    // nothing is posted, and the marks wait for a direct call.
    if (m_layoutPosted || !QCoreApplication::instance())
        return;
    m_layoutPosted = true;
    QMetaObject::invokeMethod(
        m_layoutPass.get(),
        [this] {
            // Cleared before the layouts run, so that a view marked during them can post another
            // pass.
            m_layoutPosted = false;
            layoutMarked();
        },
        Qt::QueuedConnection);
}

void Animator::layoutMarked()
{
    layOutMarked(nullptr);
}

// Outermost views first, in rounds: views that a layout marks are laid out in the next round. A
// view that marks itself again inside its own layout waits for the next pass.
void Animator::layOutMarked(const Flipped* root)
{
    constexpr int kRounds = 8;
    for (int round = 0; round < kRounds; ++round) {
        // Each round walks its own copy, because a layout may mark or forget views and so change
        // m_layouts.
        std::vector<Flipped*> views;
        for (Flipped* view : m_layouts)
            if (!root || root->isAncestorOf(view))
                views.push_back(view);
        if (views.empty())
            return;
        std::stable_sort(views.begin(), views.end(),
                         [](const Flipped* a, const Flipped* b) { return depth(a) < depth(b); });
        // An earlier layout in this round may have taken a view off the list; looking its pointer
        // up first avoids calling a view that has been forgotten.
        for (Flipped* view : views)
            if (std::find(m_layouts.begin(), m_layouts.end(), view) != m_layouts.end())
                view->layOutOne();
    }
    // Views that keep marking each other would loop forever; after eight rounds the rest is left
    // to a new pass, and the event loop gets its turn.
    postLayoutPass();
}

}
