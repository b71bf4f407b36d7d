#pragma once

#include <QPointF>
#include <QRectF>

#include <functional>

class QImage;
class QPainter;

namespace tessera {

// Qt's raster engine shares the rows of a large image draw among threads; for the pictures of
// views the wake-ups cost more than the drawing, and on a busy machine the painting thread waits
// for them. Drawn in bands of device rows, each part stays on the painting thread.
namespace RowBands {

// Device rows per band: below the engine's threshold for sharing, a batch of 96 spans. Unscaled
// and unturned, a drawing gives about one span per row; scaled, its antialiased edges split every
// row in three, and turned in more, so its bands are lower.
inline constexpr int kRows = 64;
inline constexpr int kTransformedRows = 24;

// Runs `drawing` once for each band of device rows that `area` (in the painter's coordinates)
// covers, clipped to that band: each band is the whole drawing clipped, so bands meet without seams.
void paint(QPainter& painter, const QRectF& area, const std::function<void()>& drawing);

// Draws `image` at its own size with its top left at `at`, under any transform.
void draw(QPainter& painter, const QPointF& at, const QImage& image);

}

}
