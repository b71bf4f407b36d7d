/*
 * Draws into an off-screen image once and repaints from it until the size or pixel ratio changes.
 * The position is not compared, so a moved rectangle reuses the picture.
 */
#include "PaintCache.h"

#include <QPaintDevice>
#include <QPainter>

#include "view/RowBands.h"

#include <cmath>

namespace tessera {

void PaintCache::paint(QPainter& painter, const QRectF& rect, const Draw& draw)
{
    if (rect.isEmpty())
        return;
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    if (m_image.isNull() || m_size != rect.size() || m_image.devicePixelRatio() != ratio) {
        // Rounded up so a fractional size keeps its last partial pixel: 10.5 points at ratio 1
        // take 11 pixels.
        const QSize pixels(int(std::ceil(rect.width() * ratio)), int(std::ceil(rect.height() * ratio)));
        m_image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_image.setDevicePixelRatio(ratio);
        // A new QImage holds uninitialised memory, which would show wherever `draw` paints
        // nothing.
        m_image.fill(Qt::transparent);
        m_size = rect.size();
        QPainter picture(&m_image);
        draw(picture, QRectF(QPointF(), rect.size()));
    }
    RowBands::draw(painter, rect.topLeft(), m_image);
}

}
