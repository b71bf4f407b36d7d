#pragma once

#include "model/GridSize.h"

#include <QPointF>
#include <QRectF>

namespace tessera {

struct Preferences;

// The geometry of one page of a board: cells, icon side, label font and the grid's place,
// computed afresh from the board's bounds, the layout's grid size and the preferences. Pure
// arithmetic that allocates nothing.
struct Metrics {
    QRectF grid;
    int columns = 1;
    int rows = 1;
    double cellWidth = 0;
    double cellHeight = 0;
    double side = 12;
    double fontSize = 9;
    bool labels = false;
    bool rightToLeft = false;

    Metrics() = default;
    // `prefs.language` answers the direction; for the `system` language that asks the desktop.
    Metrics(const QRectF& bounds, GridSize size, bool nested, const Preferences& prefs);
    // The same with the direction already known, for callers that resolve the language once.
    Metrics(const QRectF& bounds, GridSize size, bool nested, const Preferences& prefs, bool rightToLeft);

    // The frame of the cell at a page index; indices past one page continue downwards.
    QRectF cell(int index) const;
    // The index of the cell nearest to a point, always one of a full page.
    int nearest(const QPointF& point) const;

    bool operator==(const Metrics&) const = default;
};

}
