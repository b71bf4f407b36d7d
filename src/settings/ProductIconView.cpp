#include "ProductIconView.h"

#include "library/BundleIcon.h"
#include "platform/Bundle.h"

#include <QPainter>

#include <cmath>

namespace tessera {

ProductIconView::ProductIconView(int side, QWidget* parent)
    : QWidget(parent)
    , m_side(side)
{
    setFixedSize(side, side);
}

QImage ProductIconView::icon(int pixels)
{
    const Bundle& bundle = Bundle::main();
    if (!bundle.path().isEmpty())
        if (auto image = BundleIcon::read(bundle.path(), pixels))
            return *image;
    return BundleIcon::generic(pixels);
}

void ProductIconView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const qreal ratio = painter.device()->devicePixelRatioF();
    const int pixels = int(std::ceil(m_side * ratio));
    if (m_image.isNull() || m_image.width() != pixels)
        m_image = icon(pixels);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, 0, m_side, m_side), m_image);
}

}
