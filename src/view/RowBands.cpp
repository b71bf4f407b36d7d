/*
 * Cuts a drawing into strips of device rows and runs it once per strip under a clip, so the
 * callback may run many times and must paint the same each time.
 */
#include "RowBands.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include <cmath>

namespace tessera::RowBands {

void paint(QPainter& painter, const QRectF& area, const std::function<void()>& drawing)
{
    const QTransform transform = painter.worldTransform();
    const QRectF onDevice = transform.mapRect(area);
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const int rows = transform.type() <= QTransform::TxTranslate ? kRows : kTransformedRows;
    const double band = rows / ratio;
    if (onDevice.height() <= band) {
        drawing();
        return;
    }
    // Starts on a whole device row: at a ratio of 2, a top of 10.3 becomes floor(20.6) / 2 = 10.
    for (double top = std::floor(onDevice.top() * ratio) / ratio; top < onDevice.bottom(); top += band) {
        painter.save();
        // The clip is set without the transform, as bands are device rows even when the drawing is
        // turned; intersecting keeps the caller's own clip.
        painter.setWorldTransform(QTransform());
        painter.setClipRect(QRectF(onDevice.left() - 1, top, onDevice.width() + 2, band), Qt::IntersectClip);
        painter.setWorldTransform(transform);
        drawing();
        painter.restore();
    }
}

void draw(QPainter& painter, const QPointF& at, const QImage& image)
{
    paint(painter, QRectF(at, image.deviceIndependentSize()), [&] { painter.drawImage(at, image); });
}

}
