#include "GlyphButton.h"

#include <QGraphicsSceneMouseEvent>

namespace tessera {

GlyphButton::GlyphButton(const QString& symbol, double size, Parent parent)
    : Flipped(parent)
    , m_image(symbol, size, QFont::Medium)
{
    setAcceptedMouseButtons(Qt::LeftButton);
}

void GlyphButton::invokeAction()
{
    // The block may replace itself or delete the button.
    if (const auto block = actionBlock)
        block();
}

void GlyphButton::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    m_image.paint(painter, bounds());
}

void GlyphButton::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    event->accept();
}

void GlyphButton::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::LeftButton && bounds().contains(event->pos()))
        invokeAction();
}

}
