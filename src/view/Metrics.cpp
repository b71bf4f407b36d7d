/*
 * Derives a page's geometry from its bounds, grid size and preferences, then maps between cell
 * indices and points. The constructor settles the values in order, each building on earlier ones:
 * cell height, cell width, font size, icon side, grid. `cell` and `nearest` read only those
 * results and mirror columns alike for right-to-left.
 */
#include "Metrics.h"

#include "model/Preferences.h"

#include <algorithm>
#include <cmath>

namespace tessera {

Metrics::Metrics(const QRectF& bounds, GridSize size, bool nested, const Preferences& prefs)
    : Metrics(bounds, size, nested, prefs, prefs.language.isRTL())
{
}

Metrics::Metrics(const QRectF& bounds, GridSize size, bool nested, const Preferences& prefs, bool rightToLeft)
    : rightToLeft(rightToLeft)
{
    // A grid size out of range is never stored; one row and column at least keep the divisions sound.
    columns = int(std::max<qint64>(size.columns, 1));
    rows = int(std::max<qint64>(nested ? std::min<qint64>(size.rows, 4) : size.rows, 1));
    const double w = std::max(bounds.width(), 1.0);
    const double h = std::max(bounds.height(), 1.0);
    const double column = (nested ? 0.965 : 0.862) * w / columns;
    // For 1000 by 800 with 5 columns and 4 rows, not nested, `column` is 172.4, the height
    // min(227.6, 200, 204) = 200 and the width min(266, 172.4, 258) = 172.4.
    cellHeight = std::min({1.32 * column, h / rows, 204.0});
    cellWidth = std::min({1.33 * cellHeight, column, 258.0});
    fontSize = std::clamp(std::round(std::min(0.102 * cellHeight, 0.11 * cellWidth)), 9.0, 15.0);
    double limit;
    if (prefs.showLabels && cellHeight > 42) {
        labels = true;
        limit = std::min(cellHeight - (4 + fontSize), 0.96 * cellWidth);
    } else {
        labels = false;
        limit = std::min(cellHeight - 2, 0.96 * cellWidth);
    }
    // The minimum of 12 is applied last and so wins over `limit` in tiny cells.
    side = std::round(std::max(std::min(std::min(0.79 * cellHeight, 0.81 * cellWidth) * prefs.scale, limit), 12.0));
    const double gridWidth = columns * cellWidth;
    const double gridHeight = rows * cellHeight;
    grid = QRectF(std::round((bounds.width() - gridWidth) / 2), std::round((bounds.height() - gridHeight) / 2),
                  gridWidth, gridHeight);
}

QRectF Metrics::cell(int index) const
{
    const int row = index / columns;
    int column = index % columns;
    // With 5 columns, index 0 sits in column 4 at the right edge; `nearest` undoes this with the
    // same formula.
    if (rightToLeft)
        column = columns - 1 - column;
    return {std::round(grid.left() + column * cellWidth), std::round(grid.top() + row * cellHeight),
            std::floor(cellWidth), std::floor(cellHeight)};
}

int Metrics::nearest(const QPointF& point) const
{
    // Clamped while still a double, so a point far outside the grid cannot overflow the conversion
    // to int.
    int column = int(std::clamp(std::floor((point.x() - grid.left()) / std::max(cellWidth, 1.0)), 0.0, double(columns - 1)));
    const int row = int(std::clamp(std::floor((point.y() - grid.top()) / std::max(cellHeight, 1.0)), 0.0, double(rows - 1)));
    if (rightToLeft)
        column = columns - 1 - column;
    return row * columns + column;
}

}
