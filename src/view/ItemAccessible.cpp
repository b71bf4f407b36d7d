/*
 * Places a graphics item in the accessibility tree and on screen by way of the first view of its
 * scene. Without an item, scene or view, the parent is null and the rectangle empty.
 */
#include "ItemAccessible.h"

#include <QAccessible>
#include <QGraphicsScene>
#include <QGraphicsView>

namespace tessera {

const QGraphicsView* ItemAccessible::graphicsView(const QGraphicsItem& item)
{
    if (!item.scene() || item.scene()->views().isEmpty())
        return nullptr;
    return item.scene()->views().first();
}

QAccessibleInterface* ItemAccessible::parent() const
{
    const QGraphicsView* window = m_item ? graphicsView(*m_item) : nullptr;
    return window ? QAccessible::queryAccessibleInterface(const_cast<QGraphicsView*>(window)) : nullptr;
}

QRect ItemAccessible::rect() const
{
    return m_item ? screenRect(*m_item, m_item->boundingRect()) : QRect();
}

QRect ItemAccessible::screenRect(const QGraphicsItem& item, const QRectF& area)
{
    const QGraphicsView* window = graphicsView(item);
    if (!window)
        return {};
    // A rotated item maps to a slanted polygon, so its bounding rectangle is reported; the result
    // is in viewport coordinates, hence the viewport's own mapping to global ones below.
    const QRect shown = window->mapFromScene(item.mapToScene(area)).boundingRect();
    return {window->viewport()->mapToGlobal(shown.topLeft()), shown.size()};
}

}
