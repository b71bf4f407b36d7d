#pragma once

#include "view/Animation.h"
#include "view/Animator.h"
#include "view/LayerState.h"

#include <QGraphicsObject>
#include <QString>
#include <QStringList>

#include <vector>

namespace tessera {

// The base of every view of the launcher: a graphics item with a fractional frame in its parent's
// coordinates and its own origin at the top left. Its position, opacity and transform have model
// values, which code sets and reads, and presentation values, which painting shows: they differ
// while animations run (Animator). Changes through `animator()` inside Motion::animate animate
// from the value on screen; plain setters show the new value at once and remove that property's
// earlier animator-proxy animation, leaving animations added under other keys alone.
// Do not move an item through QGraphicsItem's own setPos, setOpacity or setTransform.
//
// Every view belongs to one Animator, the one of its scene's owner: a view made inside another
// joins its parent's, a view at the top of a scene is handed its owner's.
class Flipped : public QGraphicsObject {
public:
    // Where a new view goes: inside a parent view, or at the top with its owner's animator (and,
    // optionally, inside a graphics item that is no view).
    class Parent {
    public:
        Parent(Flipped* view);
        Parent(Animator& animator, QGraphicsItem* item = nullptr) : m_animator(&animator), m_item(item) {}

    private:
        friend class Flipped;
        Animator* m_animator;
        QGraphicsItem* m_item;
    };

    explicit Flipped(Parent parent);
    ~Flipped() override;

    // The animator that drives this view; Motion::animate groups changes on it.
    Animator& driver() const { return *m_animator; }

    // The keys of the animator proxies' animations.
    static const QString& keyFor(LayerProperty property);

    QRectF frame() const { return {m_model.position, m_size}; }
    QRectF bounds() const { return {QPointF(), m_size}; }
    void setFrame(const QRectF& frame);
    void setFrameOrigin(const QPointF& origin);
    // Leaves a running position animation alone.
    void setFrameSize(const QSizeF& size);

    double alpha() const { return m_model.opacity; }
    void setAlpha(double alpha);

    const LayerTransform& layerTransform() const { return m_model.transform; }
    void setLayerTransform(const LayerTransform& transform);

    // The view's own flag; a view inside a hidden one is not drawn either.
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden);

    // Adds `animation` under `key`, replacing (and so removing) an animation of the same key. On one
    // property the animation added last wins; when it goes, an earlier one shows again.
    void addAnimation(const QString& key, Animation animation);
    void removeAnimation(const QString& key);
    void removeAllAnimations();
    bool hasAnimation(const QString& key) const;
    // The animation under `key`, or null.
    const Animation* animation(const QString& key) const;
    bool hasAnimations() const { return !m_running.empty(); }
    QStringList animationKeys() const;

    const LayerState& model() const { return m_model; }
    // What is on screen now, computed at the animator's present time.
    LayerState presentation() const;

    // Changes that animate inside Motion::animate (and apply at once outside a group or in a
    // zero-length one), each replacing that property's earlier proxy animation.
    class Proxy {
    public:
        void setFrameOrigin(const QPointF& origin) { m_view.animate(LayerProperty::position, origin); }
        // The origin animates; the size is taken at once.
        void setFrame(const QRectF& frame);
        void setAlpha(double alpha) { m_view.animate(LayerProperty::opacity, alpha); }
        void setLayerTransform(const LayerTransform& transform) { m_view.animate(LayerProperty::transform, transform); }

    private:
        friend class Flipped;
        explicit Proxy(Flipped& view) : m_view(view) {}
        Flipped& m_view;
    };
    Proxy animator() { return Proxy(*this); }

    // Marks the view for layout: `layout()` runs once before the next paint of any window (from
    // the event loop, or at that paint), parents before children. Offscreen renders of a scene
    // call the animator's `layoutMarked()` first.
    void setNeedsLayout();
    bool needsLayout() const { return m_needsLayout; }
    // Lays the view out at once, then every marked view inside it.
    void layoutNow();
    // Marks the view for drawing; views that keep a picture of themselves drop it here.
    virtual void setNeedsDisplay() { update(); }

    QRectF boundingRect() const override { return bounds(); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    // Places the subviews; runs when the view was marked for layout, and after a change of size.
    virtual void layout() {}
    // Runs at once when the size changes, for subviews that follow it immediately.
    virtual void resizeSubviews(const QSizeF& oldSize) { Q_UNUSED(oldSize); }

private:
    friend class Animator;

    struct Running {
        QString key;
        Animation animation;
        double begin = 0;
        bool over = false;
        std::shared_ptr<Animator::Group> group;
    };

    void animate(LayerProperty property, const LayerValue& value);
    void add(const QString& key, Animation animation, const Animator::Open* group);
    void dropProxy(LayerProperty property);
    Animator::Finished finish(Running& running);
    LayerState presentationAt(double now) const;
    // Ends animations that are over by `now` and shows the presentation values.
    void advance(double now, std::vector<Animator::Finished>& finished);
    void show();
    void show(const LayerState& state);
    void layOutOne();
    double now() const;

    Animator* m_animator;
    LayerState m_model;
    QSizeF m_size;
    std::vector<Running> m_running;
    LayerState m_shown;
    QSizeF m_shownSize;
    bool m_needsLayout = false;
    bool m_hidden = false;
};

}
