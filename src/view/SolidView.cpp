/*
 * Fills its bounds with the colour given at construction, blended over what lies beneath if that
 * is translucent.
 */
#include "SolidView.h"

#include <QPainter>

namespace tessera {

SolidView::SolidView(const QColor& color, Parent parent) : Flipped(parent), m_color(color)
{
    setAcceptedMouseButtons(Qt::NoButton);
}

void SolidView::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->fillRect(bounds(), m_color);
}

}
