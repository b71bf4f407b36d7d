/*
 * Holds the columns and rows of a page with their inclusive limits; values outside them can be
 * stored, and `isValid` tells.
 */
#pragma once

#include <QtGlobal>

namespace tessera {

// The dimensions of one page.
struct GridSize {
    qint64 columns = 7;
    qint64 rows = 5;

    static constexpr qint64 kMinColumns = 4;
    static constexpr qint64 kMaxColumns = 11;
    static constexpr qint64 kMinRows = 3;
    static constexpr qint64 kMaxRows = 8;

    // The default size gives 7 * 5 = 35 tiles.
    qint64 capacity() const { return columns * rows; }
    bool isValid() const
    {
        return columns >= kMinColumns && columns <= kMaxColumns && rows >= kMinRows && rows <= kMaxRows;
    }

    bool operator==(const GridSize&) const = default;
};

}
