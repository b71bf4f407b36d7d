/*
 * Paints the application's icon in a fixed square, keeping the rendered image between paints.
 */
#include "ProductIconView.h"

#include "library/BundleIcon.h"

#include <QPainter>

#include <cmath>

namespace tessera {

ProductIconView::ProductIconView(int side, QWidget* parent)
    : QWidget(parent)
    , m_side(side)
{
    setFixedSize(side, side);
}

void ProductIconView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const qreal ratio = painter.device()->devicePixelRatioF();
    // Rounded up so that the image is not too small at fractional scales: a side of 33 at 1.25
    // needs 41.25, so 42 pixels.
    const int pixels = int(std::ceil(m_side * ratio));
    if (m_image.isNull() || m_image.width() != pixels)
        m_image = BundleIcon::application(pixels);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, 0, m_side, m_side), m_image);
}

}
