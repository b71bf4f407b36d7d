/*
 * Paints a rounded tinted panel, either from a cached drawing or over the part of a backdrop that
 * lies beneath it. During a zoom it draws one image of itself and its content instead: addZoom()
 * hides the content and switches to the picture, picture() renders and keeps it, and the
 * completion of the latest zoom switches back. Since the content item is hidden by then, the
 * picture is made by walking the item tree here rather than by the scene.
 */
#include "Glass.h"

#include "view/Backdrop.h"
#include "view/GlassContent.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <cmath>

namespace tessera {
namespace {

// Paints an item and what it holds as the scene does: what is shown, in stacking order, at its
// place, transform and opacity, clipped where an item clips its children. `root` gives the
// painter's coordinates.
void paintTree(QPainter& painter, const QGraphicsItem* root, QGraphicsItem* item, double opacity,
               QStyleOptionGraphicsItem& option)
{
    // Opacity multiplies down the tree: a child at 0.5 inside a parent at 0.5 is painted at 0.25.
    opacity *= item->opacity();
    if (opacity <= 0)
        return;
    painter.save();
    QList<QGraphicsItem*> children = item->childItems();
    // Stable, so that siblings of equal z keep the order childItems() gives them.
    std::stable_sort(children.begin(), children.end(),
                     [](const QGraphicsItem* a, const QGraphicsItem* b) { return a->zValue() < b->zValue(); });
    // Visibility is asked relative to the parent: while the glass is rasterized its content is
    // hidden, and a plain isVisible() would be false for everything inside.
    const auto paintChildren = [&](bool behind) {
        for (QGraphicsItem* child : children)
            if (child->isVisibleTo(item) && bool(child->flags() & QGraphicsItem::ItemStacksBehindParent) == behind)
                paintTree(painter, root, child, opacity, option);
    };
    if (item->flags() & QGraphicsItem::ItemClipsChildrenToShape) {
        // The clip path is read in the coordinates current when it is set, so the item's transform
        // has to be in place first.
        painter.setWorldTransform(item->itemTransform(root));
        painter.setClipPath(item->shape(), Qt::IntersectClip);
    }
    paintChildren(true);
    painter.setWorldTransform(item->itemTransform(root));
    // What a clip hides (a board's other pages) is not drawn at all.
    const QRectF area = item->boundingRect() | item->childrenBoundingRect();
    // The area includes the children, so an item outside the clip is still walked when a child
    // reaches into it.
    if (painter.hasClipping() && !painter.clipBoundingRect().intersects(area)) {
        painter.restore();
        return;
    }
    if (!(item->flags() & QGraphicsItem::ItemHasNoContents)) {
        painter.setOpacity(opacity);
        option.exposedRect = item->boundingRect();
        option.rect = option.exposedRect.toAlignedRect();
        item->paint(&painter, &option, nullptr);
    }
    paintChildren(false);
    painter.restore();
}

}

Glass::Glass(Style style, double radius, Parent parent)
    : Flipped(parent)
    , m_style(style)
    , m_radius(radius)
    , m_content(new GlassContent(this))
{
    m_content->setRadius(radius);
}

void Glass::setCornerRadius(double radius)
{
    // The cached tint has the old corners drawn into it.
    if (m_radius != radius)
        m_tint.invalidate();
    m_radius = radius;
    update();
}

void Glass::setBacking(Backdrop* backdrop)
{
    m_backing = backdrop;
    update();
}

void Glass::resizeSubviews(const QSizeF&)
{
    m_content->setFrame(bounds());
}

void Glass::addZoom(const QString& key, Animation animation)
{
    // Numbers the zooms: if zoom 2 replaces zoom 1, the completion of zoom 1 finds m_zoom at 2 and
    // leaves the new picture up.
    const int zoom = ++m_zoom;
    std::function<void()> then = std::move(animation.completion);
    // The caller's completion runs whether or not the glass still exists or a later zoom took
    // over; the guarded pointer protects only the glass's own part.
    animation.completion = [self = QPointer<Glass>(this), zoom, then = std::move(then)] {
        if (self && self->m_zoom == zoom)
            self->setRasterized(false);
        if (then)
            then();
    };
    setRasterized(true);
    // Taken now, with the change that starts the zoom, rather than in its first frame.
    if (scene() && !scene()->views().isEmpty())
        picture(scene()->views().first()->devicePixelRatioF());
    addAnimation(key, std::move(animation));
}

// Drops the picture both ways, so each zoom starts with a fresh one. Only the item's visibility is
// switched, not the content's own hidden flag, so content that was hidden stays hidden afterwards.
void Glass::setRasterized(bool rasterized)
{
    m_rasterized = rasterized;
    m_picture = QImage();
    // The content paints itself again once the picture goes.
    m_content->setVisible(!rasterized && !m_content->isHidden());
    update();
}

QImage Glass::picture(double ratio)
{
    if (!m_picture.isNull() && m_picture.devicePixelRatio() == ratio)
        return m_picture;
    const QSizeF size = bounds().size();
    // Rounded up so that a fractional edge is not cut off: 100.3 points at ratio 1.5 are 150.45
    // pixels and get 151.
    m_picture = QImage(QSize(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio))),
                       QImage::Format_ARGB32_Premultiplied);
    m_picture.setDevicePixelRatio(ratio);
    m_picture.fill(Qt::transparent);
    QPainter painter(&m_picture);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    paintOwn(painter);
    QStyleOptionGraphicsItem option;
    // Starts at full opacity because the glass's own opacity applies when the picture is drawn.
    paintTree(painter, this, m_content, 1.0, option);
    return m_picture;
}

void Glass::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (m_rasterized) {
        // A picture taken at another ratio is rendered again for this device.
        painter->drawImage(QPointF(), picture(painter->device() ? painter->device()->devicePixelRatioF() : 1.0));
        return;
    }
    paintOwn(*painter);
}

void Glass::paintOwn(QPainter& painter)
{
    // A stand-in for the desktop's glass material, dark as the launcher's appearance.
    const QColor tint = m_style == Style::regular ? QColor::fromRgbF(0.07f, 0.07f, 0.09f, 0.42f)
                                                  : QColor::fromRgbF(0.07f, 0.07f, 0.09f, 0.2f);
    const auto fill = [&](QPainter& target, const QRectF& rect) {
        target.setRenderHint(QPainter::Antialiasing);
        target.setPen(Qt::NoPen);
        target.setBrush(tint);
        target.drawRoundedRect(rect, m_radius, m_radius);
    };
    if (!m_backing) {
        m_tint.paint(painter, bounds(), fill);
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    outline.addRoundedRect(bounds(), m_radius, m_radius);
    painter.setClipPath(outline, Qt::IntersectClip);
    // The glass's bounds, mapped into the backdrop's coordinates, pick the part of it that lies
    // behind the panel.
    m_backing->paintArea(painter, bounds(), mapRectToItem(m_backing, bounds()));
    painter.restore();
    // Drawn last, over the backdrop, and after the restore so that the clip no longer applies to
    // it.
    fill(painter, bounds());
}

}
