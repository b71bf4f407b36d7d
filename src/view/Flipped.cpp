/*
 * Keeps two states for a view, the model values that code sets and the list of running animations
 * laid over them, and pushes the combined result into the graphics item. A setter writes the
 * model, drops or adds an animation and calls show(), which touches the item only where a value
 * differs from the last one shown. The view is attached to its animator when an animation is added
 * and detached when a removal here empties the list. Completions are handed to the animator
 * instead of being called here, so none can change the list while it is being walked.
 */
#include "Flipped.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessera {

Flipped::Parent::Parent(Flipped* view) : m_animator(&view->driver()), m_item(view) {}

Flipped::Flipped(Parent parent) : QGraphicsObject(parent.m_item), m_animator(parent.m_animator)
{
    ++m_animator->m_liveViews;
}

// An animation still running hands over its completion and its group, as on a removal, so neither
// is lost with the view.
Flipped::~Flipped()
{
    m_animator->forgetLayout(this);
    if (!m_running.empty()) {
        for (Running& running : m_running)
            if (!running.over)
                m_animator->defer(finish(running));
        m_running.clear();
        m_animator->detach(this);
    }
    --m_animator->m_liveViews;
}

const QString& Flipped::keyFor(LayerProperty property)
{
    // Indexed by the enumerator's value, so the order here must match that of LayerProperty.
    static const QString keys[] = {QStringLiteral("position"), QStringLiteral("opacity"), QStringLiteral("transform")};
    return keys[static_cast<int>(property)];
}

double Flipped::now() const
{
    return m_animator->now();
}

void Flipped::setFrame(const QRectF& frame)
{
    m_model.position = frame.topLeft();
    dropProxy(LayerProperty::position);
    setFrameSize(frame.size());
    // Needed even after setFrameSize(), which returns early for an unchanged size, while
    // dropProxy() shows nothing if there was no animation to drop.
    show();
}

void Flipped::setFrameOrigin(const QPointF& origin)
{
    m_model.position = origin;
    dropProxy(LayerProperty::position);
    show();
}

void Flipped::setFrameSize(const QSizeF& size)
{
    if (size == m_size)
        return;
    const QSizeF old = m_size;
    // Must come before m_size changes, since boundingRect() is computed from it and the scene
    // needs the old area.
    prepareGeometryChange();
    m_size = size;
    resizeSubviews(old);
    setNeedsLayout();
    // A transform other than identity is built from the size, so it may need a new matrix.
    show();
}

void Flipped::setHidden(bool hidden)
{
    // Kept apart from the item's visibility, which also turns false when an ancestor is hidden.
    m_hidden = hidden;
    setVisible(!hidden);
}

void Flipped::setAlpha(double alpha)
{
    m_model.opacity = alpha;
    dropProxy(LayerProperty::opacity);
    show();
}

void Flipped::setLayerTransform(const LayerTransform& transform)
{
    m_model.transform = transform;
    dropProxy(LayerProperty::transform);
    show();
}

void Flipped::Proxy::setFrame(const QRectF& frame)
{
    m_view.setFrameSize(frame.size());
    m_view.animate(LayerProperty::position, frame.topLeft());
}

void Flipped::animate(LayerProperty property, const LayerValue& value)
{
    const Animator::Open* group = m_animator->currentGroup();
    // Read before the model changes and before add() removes the earlier animation. A view going
    // from 0 to 100 that is sent back to 0 while at 40 therefore starts from 40, without a jump.
    const LayerValue from = presentation().get(property);
    m_model.set(property, value);
    if (!group || group->duration <= 0) {
        dropProxy(property);
        show();
        return;
    }
    add(keyFor(property), Animation::basic(property, from, value, group->duration, group->curve), group);
}

void Flipped::addAnimation(const QString& key, Animation animation)
{
    add(key, std::move(animation), nullptr);
}

void Flipped::add(const QString& key, Animation animation, const Animator::Open* group)
{
    // Keeps keys unique in the list, which the lookups by key rely on.
    removeAnimation(key);
    Running running{key, std::move(animation), now(), false, nullptr};
    if (group) {
        running.group = group->group;
        // Counts this animation as unfinished in its group; finish() later gives the group pointer
        // back with the completion.
        ++running.group->pending;
    }
    m_running.push_back(std::move(running));
    m_animator->attach(this);
    show();
}

void Flipped::dropProxy(LayerProperty property)
{
    removeAnimation(keyFor(property));
}

void Flipped::removeAnimation(const QString& key)
{
    const auto found = std::find_if(m_running.begin(), m_running.end(), [&](const Running& r) { return r.key == key; });
    if (found == m_running.end())
        return;
    // An animation that ended but stays listed to hold its last value has already handed over its
    // completion.
    if (!found->over)
        m_animator->defer(finish(*found));
    m_running.erase(found);
    if (m_running.empty())
        m_animator->detach(this);
    show();
}

void Flipped::removeAllAnimations()
{
    if (m_running.empty())
        return;
    for (Running& running : m_running)
        if (!running.over)
            m_animator->defer(finish(running));
    m_running.clear();
    m_animator->detach(this);
    show();
}

bool Flipped::hasAnimation(const QString& key) const
{
    return std::any_of(m_running.begin(), m_running.end(), [&](const Running& r) { return r.key == key; });
}

const Animation* Flipped::animation(const QString& key) const
{
    const auto found = std::find_if(m_running.begin(), m_running.end(), [&](const Running& r) { return r.key == key; });
    return found == m_running.end() ? nullptr : &found->animation;
}

QStringList Flipped::animationKeys() const
{
    QStringList keys;
    for (const Running& running : m_running)
        keys.append(running.key);
    return keys;
}

// Empties the completion and the group as it takes them, and sets `over`, which callers check
// first, so an entry is reported once even if it stays in the list.
Animator::Finished Flipped::finish(Running& running)
{
    running.over = true;
    return {std::exchange(running.animation.completion, {}), std::exchange(running.group, nullptr)};
}

LayerState Flipped::presentation() const
{
    return presentationAt(now());
}

LayerState Flipped::presentationAt(double now) const
{
    // Starts from the model and applies the animations in the order they were added, so the last
    // one on a property wins.
    LayerState state = m_model;
    for (const Running& running : m_running) {
        const Animation& animation = running.animation;
        const double elapsed = std::max(now - running.begin, 0.0);
        const double active = animation.repeatForever ? std::numeric_limits<double>::infinity() : animation.duration;
        if (elapsed < active) {
            // The offset shifts the start within the cycle and wraps round: with duration 2,
            // offset 0.5 and elapsed 1.8, fmod(2.3, 2) gives 0.3 and the fraction is 0.15. A zero
            // duration gets here only when repeating, and shows the end value.
            const double fraction = animation.duration > 0
                ? std::fmod(elapsed + animation.timeOffset, animation.duration) / animation.duration
                : 1.0;
            state.set(animation.property, animation.valueAt(fraction));
        } else if (animation.fillForwards && !animation.removedOnCompletion) {
            state.set(animation.property, animation.valueAt(1.0));
        }
    }
    return state;
}

void Flipped::advance(double now, std::vector<Animator::Finished>& finished)
{
    for (auto it = m_running.begin(); it != m_running.end();) {
        const Animation& animation = it->animation;
        const bool ended = !animation.repeatForever && now - it->begin >= animation.duration;
        if (ended && !it->over) {
            // Taken before the erase below, which destroys the entry. Without removedOnCompletion
            // the entry stays, and `over` keeps later calls from reporting it again.
            finished.push_back(finish(*it));
            if (animation.removedOnCompletion) {
                it = m_running.erase(it);
                continue;
            }
        }
        ++it;
    }
    // Uses the time passed in, so the values shown agree with the animations just ended.
    show(presentationAt(now));
}

void Flipped::show()
{
    show(m_running.empty() ? m_model : presentation());
}

void Flipped::show(const LayerState& state)
{
    if (state.position != m_shown.position)
        setPos(state.position);
    if (state.opacity != m_shown.opacity)
        setOpacity(state.opacity);
    // The matrix depends on the size as well, so a resize rebuilds it unless the transform is
    // identity.
    if (state.transform != m_shown.transform || (!state.transform.isIdentity() && m_size != m_shownSize))
        setTransform(state.transform.matrix(m_size));
    m_shown = state;
    m_shownSize = m_size;
}

void Flipped::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) {}

void Flipped::setNeedsLayout()
{
    if (m_needsLayout)
        return;
    m_needsLayout = true;
    m_animator->markForLayout(this);
}

void Flipped::layoutNow()
{
    layOutOne();
    m_animator->layOutMarked(this);
}

void Flipped::layOutOne()
{
    // Cleared before layout() runs, so that a layout which marks its own view again is registered
    // anew and not swallowed by setNeedsLayout().
    m_needsLayout = false;
    m_animator->forgetLayout(this);
    layout();
}

}
