#pragma once

#include <QAccessibleObject>
#include <QGraphicsObject>
#include <QPointer>

class QGraphicsView;

namespace tessera {

// What assistive technology sees of an item in a graphics view: an element without children,
// inside the view's own interface, at the item's place on screen. Subclasses give the role,
// the texts and the actions.
class ItemAccessible : public QAccessibleObject {
public:
    explicit ItemAccessible(QGraphicsObject* item) : QAccessibleObject(item), m_item(item) {}

    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QRect rect() const override;

    // In global coordinates, as the item shows in the first view of its scene; empty without one.
    static QRect screenRect(const QGraphicsItem& item, const QRectF& area);

protected:
    QPointer<QGraphicsObject> m_item;

private:
    static const QGraphicsView* graphicsView(const QGraphicsItem& item);
};

}
