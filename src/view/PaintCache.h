#pragma once

#include <QImage>
#include <QRectF>

#include <functional>

class QPainter;

namespace tessera {

// A drawing kept as a picture at the pixel ratio it was last painted at, so that repainting an
// unchanged view copies pixels instead of filling large paths and gradients again; scaled, as a
// zooming view is, the picture is scaled too.
class PaintCache {
public:
    using Draw = std::function<void(QPainter& painter, const QRectF& rect)>;

    // The picture is drawn anew at its next paint.
    void invalidate() { m_image = QImage(); }
    // Paints `rect` (item coordinates) from the picture, drawing it with `draw` first when it is
    // missing, or of another size or pixel ratio.
    void paint(QPainter& painter, const QRectF& rect, const Draw& draw);

private:
    QImage m_image;
    QSizeF m_size;
};

}
