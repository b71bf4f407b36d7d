/*
 * Checks the two operations that lay out existing tiles anew: changing the grid size and arranging
 * the top level by a chosen order. A resize keeps the order of the tiles and the breaks after
 * pages that were not full, while arranging sorts everything and fills the pages from the start.
 */
#include "LayoutSupport.h"

#include <gtest/gtest.h>

using namespace tessera;
using namespace tessera::test;

namespace {

// Pages of numbered application tiles, numbered on across pages.
Grid pagesOf(const QList<int>& counts)
{
    Grid result;
    // Counts on across pages, so each tile is unique and a lost or swapped one shows.
    int next = 0;
    for (int count : counts) {
        QList<Tile> page;
        for (int i = 0; i < count; ++i)
            page.append(Tile::app(QStringLiteral("t%1").arg(next++)));
        result.pages.append(page);
    }
    return result;
}

QList<int> countsOf(const Grid& grid)
{
    QList<int> counts;
    for (const auto& page : grid.pages)
        counts.append(static_cast<int>(page.size()));
    return counts;
}

}

TEST(Resize, RecutsRunsOfFullPages)
{
    struct Case {
        GridSize from;
        QList<int> pages;
        GridSize to;
        QList<int> expected; // empty when nothing may change
    };
    // Full pages run on into the next, and a page that is not full ends the run. So 35, 35 and 3
    // make 73 tiles, or six pages of 12 and one more, while 10, 35 and 35 keep the page of 10 and
    // recut the other 70 into five pages of 12 and one of 10. The last five rows ask for a refused
    // size or the current one, and must leave even the over-full and the empty page alone.
    const Case cases[] = {
        {{7, 5}, {35, 35, 3}, {4, 3}, {12, 12, 12, 12, 12, 12, 1}},
        {{7, 5}, {10, 35, 35}, {4, 3}, {10, 12, 12, 12, 12, 12, 10}},
        {{4, 3}, {12, 12, 5}, {7, 5}, {29}},
        {{4, 3}, {12, 5, 12}, {7, 5}, {17, 12}},
        {{4, 3}, {13, 2}, {7, 5}, {15}},   // an over-full page runs on like a full one
        {{7, 5}, {5, 0, 5}, {4, 3}, {5, 5}}, // empty pages disappear
        {{7, 5}, {}, {11, 8}, {}},
        {{7, 5}, {40, 0}, {3, 5}, {}},
        {{7, 5}, {40, 0}, {12, 5}, {}},
        {{7, 5}, {40, 0}, {7, 2}, {}},
        {{7, 5}, {40, 0}, {7, 9}, {}},
        {{7, 5}, {40, 0}, {7, 5}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.pages) + " to " + std::to_string(c.to.columns) + "x" + std::to_string(c.to.rows));
        ArrangementState state;
        state.size = c.from;
        state.grid = pagesOf(c.pages);
        const ArrangementState before = state;
        state.resize(c.to);
        // A row that starts without pages also expects none, but there the new size must still be
        // taken.
        if (c.expected.isEmpty() && !c.pages.isEmpty()) {
            EXPECT_EQ(state, before);
            continue;
        }
        EXPECT_EQ(state.size, c.to);
        EXPECT_EQ(countsOf(state.grid), c.expected);
        EXPECT_EQ(state.grid.tiles(), before.grid.tiles());
    }
}

TEST(Arrange, OrdersTheTopLevelTiles)
{
    const Catalog apps = catalog({
        App{"s1", "Safari", 30, true}, App{"s2", "Mail", 10, true}, App{"o1", "Notes", 50}, App{"o2", "App 10", 20}, App{"o3", "App 9", 20},
        App{"x", "Xray", 0}, App{"y", "Yak", 0}, App{"z", "Zulu", 40},
    });
    // Each pair holds the time of last use and the number of launches. "missing" has the highest
    // values but is on no grid, so it must not matter.
    const QMap<QString, Activity> activity = {
        {"x", {100, 3}}, {"y", {400, 4}}, {"o1", {300, 5}}, {"s1", {200, 1}}, {"missing", {900, 99}},
    };
    struct Case {
        Arrangement mode;
        const char* before;
        const char* expected;
    };
    // A folder takes the latest use of its members: 400 for y puts F before Notes with 300. In the
    // apple order a folder belongs in front when its members are all system applications, which
    // also holds for an empty one. Equal values are ordered by title, with App 9 before App 10.
    const Case cases[] = {
        // Seven launches of the folder beat five of Notes; the rest follow by title.
        {Arrangement::usage, "[o1 F{x y} s1 o2 o3]", "[F{x y} o1 s1 o3 o2]"},
        // Mixed folders and applications missing from the catalog score 0.
        {Arrangement::apple, "[o1 Mixed{s1 o2} missing System{s1 s2} s2 Empty{}]", "[Empty{} s2 System{s1 s2} missing Mixed{s1 o2} o1]"},
        {Arrangement::added, "[s2 o2 o3 z o1 x]", "[o1 z o3 o2 s2 x]"},
        {Arrangement::recent, "[x o2 F{x y} o1 s1]", "[F{x y} o1 s1 x o2]"},
        {Arrangement::alphabetic, "[z o2 Beta{x y} o3 Alpha{s1 s2}]", "[Alpha{s1 s2} o3 o2 Beta{x y} z]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rawValue(c.mode).toStdString());
        ArrangementState state;
        state.grid = grid(QString::fromUtf8(c.before));
        state.arrange(c.mode, apps, Language::english, activity);
        EXPECT_EQ(describe(state.grid), QString::fromUtf8(c.expected));
    }
}

TEST(Arrange, SortTitles)
{
    // The alias moves a from Zulu to the front. Both tiles titled Hotel start as d, c and end as
    // c, d, because the identifier decides between equal titles.
    const Catalog apps = catalog({App{"a", "Zulu"}, App{"b", "Bravo"}, App{"c", "Hotel"}, App{"d", "Hotel"}});
    ArrangementState state;
    state.aliases = {{"a", "Alpha"}};
    // The automatic title decides over the stored one, in the language given.
    Tile games{"group:g", QStringLiteral("Zzz"), Message::games, {"x", "y"}};
    state.grid.pages = {{Tile::app("d"), Tile::app("c"), games, Tile::app("b"), Tile::app("a"), Tile::app("unknown")}};
    state.arrange(Arrangement::alphabetic, apps, Language::english, {});
    QStringList order;
    for (const Tile& tile : state.grid.tiles())
        order.append(tile.id);
    QStringList expected = {"a", "b", "c", "d", "unknown"};
    // The games folder sorts under the text of its message.
    const QString gamesTitle = Language(Language::english)(Message::games);
    // The position is worked out from the message text, so rewording it does not break the test.
    // The titles stand in the same order as the expected identifiers, which makes the index valid
    // for both.
    qsizetype at = 0;
    const QStringList titles = {"Alpha", "Bravo", "Hotel", "Hotel", "unknown"};
    while (at < titles.size() && titles[at].compare(gamesTitle, Qt::CaseInsensitive) < 0)
        ++at;
    expected.insert(at, "group:g");
    EXPECT_EQ(order, expected);
}

TEST(Arrange, PoursIntoFullPages)
{
    ArrangementState state;
    // These 40 tiles fill one page of 35 and leave 5, so the old page breaks are gone.
    state.grid = pagesOf({3, 30, 7});
    state.arrange(Arrangement::alphabetic, {}, Language::english, {});
    EXPECT_EQ(countsOf(state.grid), (QList<int>{35, 5}));
    EXPECT_EQ(layoutFault(state), std::nullopt);
}
