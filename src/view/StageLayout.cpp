/*
 * Computes the stage's rectangles in one pass, starting from the usable area. Search bar and dots
 * are placed from its top and bottom, and the board fills what lies between. The board's size then
 * feeds the grid metrics that size the folder panel, so the order of these steps matters. No state
 * is kept between calls.
 */
#include "StageLayout.h"

#include "view/Metrics.h"

#include <algorithm>
#include <cmath>

namespace tessera {
namespace {

double atLeastZero(double value)
{
    return std::max(value, 0.0);
}

}

// Subtracting the frame's origin turns global into stage coordinates: a frame at (1920, 0) sized
// 1920 x 1080, with its top 32 taken, gives (0, 32, 1920, 1048).
QRectF StageLayout::usableArea(const QSizeF& bounds, const std::optional<Screen>& screen)
{
    if (!screen)
        return {QPointF(), bounds};
    const QRectF& frame = screen->frame;
    const QRectF& visible = screen->available;
    // A menu bar lowers the top, a panel along the bottom raises the bottom; X11 has no safe area.
    const double top = atLeastZero(visible.top() - frame.top());
    const double bottom = atLeastZero(frame.bottom() - visible.bottom());
    return {visible.left() - frame.left(), top, atLeastZero(visible.width()), atLeastZero(frame.height() - top - bottom)};
}

StageLayout StageLayout::arrange(const Input& input)
{
    StageLayout out;
    const QRectF a = usableArea(input.bounds, input.screen);
    out.area = a;

    const double y0 = a.top() + std::clamp(std::round(0.017 * a.height()), 8.0, 24.0);
    const double s = std::clamp(0.2 * a.width(), 228.0, 320.0);
    out.search = QRectF(std::round(a.center().x() - s / 2), y0, s, 36);
    // 65 is the width of 36 plus the margin of 29 used on the mirrored side.
    out.settingsGlass = input.rightToLeft ? QRectF(a.left() + 29, y0, 36, 36) : QRectF(a.right() - 65, y0, 36, 36);

    const double y1 = y0 + (a.height() > 600 ? 57 : 44);
    const double yd = a.bottom() - std::clamp(0.054 * a.height(), 33.0, 55.0);
    out.board = QRectF(a.left(), y1, a.width(), atLeastZero(std::floor(yd - y1 - 4)));

    const double n = double(std::max<qsizetype>(input.pages, 2));
    // The minimum of 80 is applied last, so it wins even in a narrower area. Five pages give 19 *
    // 5 + 12 = 107; two give 50, raised to 80.
    const double d = std::max(std::min(19 * n + 12, a.width() - 20), 80.0);
    out.dots = QRectF(a.center().x() - d / 2, yd, d, 32);

    out.message = QRectF(a.left() + 30, a.center().y() - 14, atLeastZero(a.width() - 60), 32);

    // The folder panel follows the main board's grid, as just placed.
    const Metrics main(QRectF(QPointF(), out.board.size()), input.size, false, input.settings, input.rightToLeft);
    const double gw = std::min(1.03 * main.grid.width(), 0.9 * a.width());
    const double ch = std::min(double(std::min<qint64>(input.size.rows, 4)) * main.cellHeight, 0.68 * a.height());
    // The extra 20 makes room for the dots: they start at `ch` + 21, just below the contents' end
    // at `ch` + 16.
    const double gh = ch + (input.folderPages >= 2 ? 60 : 40);
    out.folderGlass = QRectF(std::round(a.center().x() - gw / 2), std::round(a.center().y() - gh / 2 + 27), std::round(gw),
                             std::round(gh));
    out.folderRadius = std::min(0.048 * gw, 44.0);
    out.contents = QRectF(0, 16, out.folderGlass.width(), ch);
    out.folderDots = QRectF(0, gh - 39, out.folderGlass.width(), 30);
    out.folderTitle = QRectF(out.folderGlass.left() + 25, out.folderGlass.top() - 58, atLeastZero(gw - 50), 42);

    const double tw = atLeastZero(std::min(input.noticeWidth + 36, a.width() - 40));
    out.toast = QRectF(a.center().x() - tw / 2, a.bottom() - 57, tw, 36);
    out.noticeLabel = QRectF(12, 8, atLeastZero(tw - 24), 20);
    return out;
}

}
