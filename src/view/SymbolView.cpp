/*
 * Holds a symbol and its opacity, requests a repaint whenever either is set, and leaves the
 * drawing to `SymbolImage`.
 */
#include "SymbolView.h"

namespace tessera {

SymbolView::SymbolView(Parent parent) : Flipped(parent)
{
    // Clicks pass through to items underneath.
    setAcceptedMouseButtons(Qt::NoButton);
}

void SymbolView::setImage(SymbolImage image)
{
    m_image = std::move(image);
    update();
}

void SymbolView::setTintAlpha(double alpha)
{
    m_tintAlpha = alpha;
    update();
}

void SymbolView::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    m_image.paint(painter, bounds(), m_tintAlpha);
}

}
