/*
 * Checks the geometry that a board's rectangle, grid size, nesting and preferences lead to: cell
 * and font sizes, the mirrored order of cells and the cell nearest a point. The tests build
 * Metrics afresh and read its fields or ask cell() and nearest(). The global operator new and
 * delete are replaced here for the whole test program, so that one test can count heap allocations
 * between switching counting on and off.
 */
#include "view/Metrics.h"

#include "model/Preferences.h"
#include "platform/System.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

using namespace tessera;

// Counts allocations while a test asks for it.
namespace {
std::atomic<bool> counting{false};
std::atomic<int> allocations{0};
}

void* operator new(std::size_t size)
{
    // Relaxed order suffices: the counter needs atomic increments but guards no other data.
    if (counting.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like exhausted memory here, so a zero-size
    // request asks for one byte.
    if (void* memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

namespace {

Preferences prefs(bool labels = true, double scale = 1.0, Language language = Language::english)
{
    Preferences result;
    result.showLabels = labels;
    result.scale = scale;
    result.language = language;
    return result;
}

TEST(Metrics, ExamplesOfTheLook)
{
    struct Case {
        const char* name;
        QSizeF board;
        GridSize grid;
        bool nested;
        Preferences prefs;
        double cellWidth, cellHeight, fontSize, side;
        bool labels;
        QPointF origin;
    };
    // At 700 x 500 with 7 x 5 cells, the grid takes 0.862 of the width: 603.4, or 86.2 a cell, and
    // (700 − 603.4) / 2 = 48.3 gives an origin of 48. Three capped rows of 204 fill 612 of 700,
    // hence 44 above them. A folder takes 0.965 of the width and has four rows, whatever its grid
    // asks for.
    const Case cases[] = {
        {"main 700 x 500, 7 x 5", {700, 500}, {7, 5}, false, prefs(), 86.2, 100, 9, 70, true, {48, 0}},
        {"cells capped", {990, 700}, {4, 3}, false, prefs(), 213.345, 204, 15, 161, true, {68, 44}},
        {"too low for labels", {700, 330}, {11, 8}, false, prefs(), 0.862 * 700 / 11, 41.25, 9, 33, false, {}},
        {"folder", {620, 400}, {7, 5}, true, prefs(), 0.965 * 620 / 7, 100, 9, 69, true, {11, 0}},
        {"scaled icon at its limit", {1440, 700}, {7, 5}, false, prefs(false, 1.3), 0.862 * 1440 / 7, 140, 14, 138, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Metrics m(QRectF(QPointF(), c.board), c.grid, c.nested, c.prefs);
        EXPECT_NEAR(m.cellWidth, c.cellWidth, 1e-9);
        EXPECT_NEAR(m.cellHeight, c.cellHeight, 1e-9);
        EXPECT_EQ(m.fontSize, c.fontSize);
        EXPECT_EQ(m.side, c.side);
        EXPECT_EQ(m.labels, c.labels);
        EXPECT_EQ(m.rows, c.nested ? 4 : int(c.grid.rows));
        // A null origin marks a case that leaves the origin unchecked.
        if (!c.origin.isNull()) {
            EXPECT_EQ(m.grid.topLeft(), c.origin);
        }
    }
    const Metrics main(QRectF(0, 0, 700, 500), {7, 5}, false, prefs());
    EXPECT_NEAR(main.grid.width(), 603.4, 1e-9);
    EXPECT_EQ(main.grid.height(), 500);
}

TEST(Metrics, CellsInBothDirections)
{
    struct Case {
        Language language;
        int index;
        QRectF cell;
    };
    // Index 8 in seven columns is row 1, column 1: x = 48 + 86.2, rounded to 134. Right to left
    // the column becomes 6 − 1 = 5, so x = 48 + 5 × 86.2 = 479.
    const Case cases[] = {
        {Language::english, 0, {48, 0, 86, 100}},
        {Language::english, 8, {134, 100, 86, 100}},
        {Language::english, 35, {48, 500, 86, 100}}, // past the page: continues downwards
        {Language::arabic, 0, {565, 0, 86, 100}},
        {Language::hebrew, 8, {479, 100, 86, 100}},
        {Language::hebrew, 6, {48, 0, 86, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.language.rawValue().toStdString() << " cell " << c.index);
        const Metrics m(QRectF(0, 0, 700, 500), {7, 5}, false, prefs(true, 1, c.language));
        EXPECT_EQ(m.rightToLeft, c.language.isRTL());
        EXPECT_EQ(m.cell(c.index), c.cell);
    }
}

TEST(Metrics, NearestCellClampsPointsOutsideTheGrid)
{
    struct Case {
        const char* name;
        QPointF point;
        int leftToRight;
        int rightToLeft;
    };
    // Outside points are held to the nearest edge cell: {60, 5000} falls in column 0 of the last
    // row, so 4 × 7 + 0 = 28, or 34 with the columns mirrored.
    const Case cases[] = {
        {"above and left", {-50, -50}, 0, 6},
        {"above and right", {900, -10}, 6, 0},
        {"far below", {60, 5000}, 28, 34},
        {"below and right", {5000, 5000}, 34, 28},
        {"inside", {134 + 10, 100 + 10}, 8, 12},
        {"second column", {135, 0}, 1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Metrics(QRectF(0, 0, 700, 500), {7, 5}, false, prefs()).nearest(c.point), c.leftToRight);
        EXPECT_EQ(Metrics(QRectF(0, 0, 700, 500), {7, 5}, false, prefs(true, 1, Language::arabic)).nearest(c.point),
                  c.rightToLeft);
    }
}

TEST(Metrics, ASystemLanguageFollowsTheDesktopsDirection)
{
    System::overridePreferredLanguages(QStringList{"he-IL"});
    EXPECT_TRUE(Metrics(QRectF(0, 0, 700, 500), {7, 5}, false, prefs(true, 1, Language::system)).rightToLeft);
    // The override outlasts the Metrics object, so it is taken back here. EXPECT_TRUE lets the
    // test go on to this line even after a failure.
    System::overridePreferredLanguages(std::nullopt);
}

TEST(Metrics, ComputingAndAskingAllocatesNothing)
{
    const Preferences fixed = prefs(true, 1.2, Language::hebrew);
    allocations = 0;
    counting = true;
    int sum = 0;
    for (int i = 0; i < 100; ++i) {
        const Metrics m(QRectF(0, 0, 700 + i, 500), {7, 5}, i % 2 == 0, fixed);
        sum += int(m.cell(i % 35).x()) + m.nearest({double(i), double(i)});
        const Metrics known(QRectF(0, 0, 700, 500), {7, 5}, false, prefs(true, 1, Language::system), true);
        sum += known.nearest({1, 1});
    }
    // Counting ends before the expectations, which may allocate when they report a failure.
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_NE(sum, 0);
}

}
