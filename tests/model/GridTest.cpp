/*
 * Checks the page layout of tiles and folders and the edits made to it: fitting, appending,
 * filtering, renaming, dissolving and moving. Most tests write a grid as a line of text, build it
 * with grid, apply one edit and compare the result through text, so each table row reads as before
 * and after. Ids, titles and automatic titles do not all show in that text, so the tests about
 * them look at the tiles directly. Capacity is the number of tiles a page may hold, and surplus
 * flows on to the next page.
 */
#include "model/Grid.h"

#include <QStringList>

#include "support/QtPrinting.h"

#include <gtest/gtest.h>

using namespace tessera;

namespace {

// Pages written as text: "a b c | d e" is two pages; "F(x y)" is a folder F holding x and y.
Grid grid(const QString& text)
{
    Grid result;
    // Blank text means no pages at all. Text with bars does not end here: "| |" gives three empty
    // pages, which the fit test needs.
    if (text.trimmed().isEmpty())
        return result;
    for (const QString& page : text.split(u'|')) {
        QList<Tile> tiles;
        // Spaces separate tiles before brackets are looked at, so the children of a folder are
        // joined by commas without spaces, as in F(x,y).
        for (const QString& word : page.split(u' ', Qt::SkipEmptyParts)) {
            const qsizetype open = word.indexOf(u'(');
            if (open < 0) {
                tiles.append(Tile::app(word));
                continue;
            }
            const QString id = word.left(open);
            // For "F(x,y)" the part after the bracket is "x,y)"; chopping one character leaves
            // "x,y", which splits into two ids.
            const QStringList children = word.mid(open + 1).chopped(1).split(u',', Qt::SkipEmptyParts);
            // The id doubles as the title, and there is no automatic title until a test sets one.
            tiles.append(Tile{id, id, std::nullopt, children});
        }
        result.pages.append(tiles);
    }
    return result;
}

// Writes a grid back in the notation that grid reads. A folder appears by its id, so a changed
// title does not show here.
QString text(const Grid& value)
{
    QStringList pages;
    for (const auto& page : value.pages) {
        QStringList words;
        for (const Tile& tile : page)
            words.append(tile.isFolder() ? tile.id + "(" + tile.children.join(u',') + ")" : tile.id);
        pages.append(words.join(u' '));
    }
    return pages.join(" | ");
}

}

TEST(Grid, FitPassesSurplusOnAndDropsEmptyPages)
{
    struct Case {
        const char* before;
        qint64 capacity;
        const char* after;
    } cases[] = {
        {"a b c d e f | g h i", 4, "a b c d | e f g h | i"},
        {"a b c d e f | g", 4, "a b c d | e f g"},
        {"a b | | c", 4, "a b | c"},
        {"| |", 4, ""},
        {"a b | c", 4, "a b | c"},             // a page with room is never filled from the next
        {"a b c d e f g h i j", 4, "a b c d | e f g h | i j"},
        {"a b c", 0, "a | b | c"},             // a capacity below one keeps every tile
        {"a b c", -3, "a | b | c"},
    };
    for (const auto& c : cases) {
        Grid value = grid(c.before);
        // In the first row, e and f exceed the four places and go in front of g h i. That page now
        // holds five, so i moves on to a new page.
        value.fit(c.capacity);
        EXPECT_EQ(text(value), c.after) << c.before << " fit " << c.capacity;
    }
}

TEST(Grid, GroupsCutsIntoPieces)
{
    // The last piece holds what is left over, here one of seven. A size of zero gives no pieces
    // instead of looping without end.
    const QList<int> seven{1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(groups(seven, 3), (QList<QList<int>>{{1, 2, 3}, {4, 5, 6}, {7}}));
    EXPECT_TRUE(groups(seven, 0).isEmpty());
    EXPECT_TRUE(groups(QList<int>{}, 3).isEmpty());
}

TEST(Grid, AppendStartsAPageWhenTheLastIsFull)
{
    Grid value;
    // The first append meets a grid without pages and has to create one. The third finds a and b
    // filling both places and starts the second page.
    value.append(Tile::app("a"), 2);
    EXPECT_EQ(text(value), "a");
    value.append(Tile::app("b"), 2);
    value.append(Tile::app("c"), 2);
    EXPECT_EQ(text(value), "a b | c");
}

TEST(Grid, ViewsAndLookups)
{
    // The view apps puts a folder's members in the folder's place and leaves out the folder
    // itself, while tiles counts a, F, b and G. Places count from zero, so G is at page 1, index
    // 1.
    const Grid value = grid("a F(x,y) | b G(z,a2)");
    EXPECT_EQ(value.apps(), (QList<QString>{"a", "x", "y", "b", "z", "a2"}));
    EXPECT_EQ(value.folders().size(), 2);
    EXPECT_EQ(value.tiles().size(), 4);
    EXPECT_EQ(value.location("G"), (TilePlace{1, 1}));
    EXPECT_EQ(value.location("x"), std::nullopt); // members of folders are not top-level tiles
    // Asserted before the next line uses the result as a pointer.
    ASSERT_TRUE(value.parent("x"));
    EXPECT_EQ(value.parent("x")->id, "F");
    EXPECT_EQ(value.parent("a"), std::nullopt);
}

TEST(Grid, RetainKeepsFirstOccurrencesAndRestoresFolderRules)
{
    struct Case {
        const char* name;
        const char* before;
        QStringList keep;
        const char* after;
    } cases[] = {
        {"app in two folders stays in the first", "group:1(x,y) group:2(x,z)", {"x", "y", "z"}, "group:1(x,y) z"},
        {"a folder left with one member becomes its tile", "a group:1(x,y)", {"a", "y"}, "a y"},
        {"unlisted apps go, page breaks stay", "a b c | d", {"b", "d"}, "b | d"},
        {"nothing kept empties the grid", "a group:1(x,y)", {}, ""},
        {"duplicates of a top-level app collapse", "a b | a", {"a", "b"}, "a b"},
    };
    for (const auto& c : cases) {
        Grid value = grid(c.before);
        // The first row combines two rules: x has already been seen in group:1 and drops out of
        // group:2, and the z left alone there then becomes a plain tile.
        value.retain(QSet<QString>(c.keep.begin(), c.keep.end()), 4);
        EXPECT_EQ(text(value), c.after) << c.name;
    }
}

TEST(Grid, RetainGivesFreshIdsWhereTheOldOneCannotStay)
{
    // Only the first folder may keep its id. The second repeats group:S, and the other two lack
    // the "group:" prefix; x is moreover the id of a kept app.
    Grid value = grid("group:S(a,b) group:S(c,d) plain(e,f) x(x2,y2)");
    value.pages[0][0].automaticTitle = Message::utilities;
    // One hundred characters, to be cut to the 80 a title may have.
    value.pages[0][0].title = QString(100, u'é');
    value.retain({"a", "b", "c", "d", "e", "f", "x", "x2", "y2"}, 35);
    const auto& page = value.pages[0];
    ASSERT_EQ(page.size(), 4);
    EXPECT_EQ(page[0].id, "group:S");
    EXPECT_EQ(page[0].automaticTitle, Message::utilities);
    EXPECT_EQ(page[0].title->size(), 80);
    for (int i = 1; i < 4; ++i) {
        EXPECT_TRUE(page[i].id.startsWith("group:")) << i;
        // Six characters for "group:" and 36 for a UUID written with hyphens and without braces.
        EXPECT_EQ(page[i].id.size(), 6 + 36) << i;
        // Upper-casing the whole id and restoring the prefix changes nothing only if the rest was
        // in upper case already.
        EXPECT_EQ(page[i].id, page[i].id.toUpper().replace("GROUP:", "group:")) << i;
    }
    EXPECT_NE(page[1].id, "group:S");
    EXPECT_NE(page[2].id, page[3].id);
}

TEST(Grid, RenameTrimsCutsAndClearsTheAutomaticTitle)
{
    Grid value = grid("a F(x,y)");
    value.pages[0][1].automaticTitle = Message::games;
    value.rename("F", "  Games I love\n");
    EXPECT_EQ(value.pages[0][1].title, "Games I love");
    EXPECT_EQ(value.pages[0][1].automaticTitle, std::nullopt);

    // A name of nothing but white space, an app's id and an unknown id must all leave the grid as
    // it is, including the title set above.
    const Grid before = value;
    value.rename("F", " \t\n ");
    value.rename("a", "Not a folder");
    value.rename("missing", "Name");
    EXPECT_EQ(value, before);

    // Characters are grapheme clusters: a family emoji is one character of several code points.
    const QString family = QString::fromUtf8("👨‍👩‍👧");
    QString name;
    for (int i = 0; i < 120; ++i)
        name += family;
    value.rename("F", name);
    // The size of family counts UTF-16 units: three emoji of two units and two joiners make 8. The
    // title is therefore expected to keep 80 × 8 = 640 units, and no family is cut apart.
    EXPECT_EQ(*value.pages[0][1].title, name.left(80 * family.size()));
}

TEST(Grid, DissolvePutsChildrenInPlaceAndRefits)
{
    Grid value = grid("a F(x,y,z) b c | d e f g");
    // The children take the folder's place, giving a x y z b c. With four places, b and c move in
    // front of d e f g, and f and g go on to a third page.
    value.dissolve("F", 4);
    EXPECT_EQ(text(value), "a x y z | b c d e | f g");

    const Grid before = value;
    value.dissolve("a", 4);
    value.dissolve("missing", 4);
    EXPECT_EQ(value, before);
}

TEST(Grid, MovesOfTopLevelTiles)
{
    // A slot's index is counted while the moved tile is still in its place: a to slot 2 lands
    // before c and so ends at index 1. An index past the end means the end, a page equal to the
    // number of pages makes a new one, and anything beyond that or below zero is refused. A folder
    // cannot go into a folder, and a pair needs two different top-level apps.
    struct Case {
        const char* before;
        const char* id;
        Landing landing;
        const char* after; // nullptr: not possible
    } cases[] = {
        {"a b c d | e", "a", Landing::slot(0, 2), "b a c d | e"},
        {"a b c d | e", "d", Landing::slot(0, 0), "d a b c | e"},
        {"a b c d | e", "a", Landing::slot(1, 0), "b c d | a e"},
        {"a b c d | e", "e", Landing::slot(0, 0), "e a b c | d"},
        {"a b c d | e", "a", Landing::slot(2, 0), "b c d | e | a"},
        {"a b c d | e", "a", Landing::slot(0, 99), "b c d a | e"},
        {"a b c d | e", "a", Landing::slot(3, 0), nullptr},
        {"a b c d | e", "a", Landing::slot(0, -1), nullptr},
        {"a b c d | e", "a", Landing::slot(-1, 0), nullptr},
        {"a b c d | e", "zz", Landing::slot(0, 0), nullptr},
        {"a F(x,y) | e", "a", Landing::folder("F", 0), "F(a,x,y) | e"},
        {"a F(x,y) G(p,q)", "F", Landing::folder("G", 0), nullptr},
        {"a F(x,y) b", "F", Landing::pair("b", "New"), nullptr},
        {"a F(x,y) b", "a", Landing::folder("b", 0), nullptr},
        {"a F(x,y) b", "a", Landing::folder("F", -1), nullptr},
        {"a F(x,y) b", "a", Landing::folder("missing", 0), nullptr},
        {"a F(x,y) b", "a", Landing::pair("a", "Self"), nullptr},
        {"a F(x,y) b", "a", Landing::pair("F", "Onto a folder"), nullptr},
        {"a F(x,y) b", "a", Landing::pair("x", "Inside a folder"), nullptr},
    };
    for (const auto& c : cases) {
        const Grid before = grid(c.before);
        const Grid copy = before;
        // With e moved to the front, the first page holds five tiles, so d passes on to the page e
        // has left.
        const auto after = before.moving(c.id, c.landing, 4);
        EXPECT_EQ(before, copy) << "the grid moved from is never touched";
        if (!c.after)
            EXPECT_EQ(after, std::nullopt) << c.before << " moving " << c.id;
        else {
            ASSERT_TRUE(after.has_value()) << c.before << " moving " << c.id;
            EXPECT_EQ(text(*after), c.after) << c.before << " moving " << c.id;
        }
    }
}

TEST(Grid, MovesOutOfFolders)
{
    // Within one folder the index also counts the moved child: x to 2 in F(x,y,z) lands before z.
    // When a child leaves a folder of two, the other takes the folder's place as a plain tile, so
    // F(x,y) becomes y.
    struct Case {
        const char* before;
        const char* id;
        Landing landing;
        const char* after;
    } cases[] = {
        {"F(x,y,z)", "x", Landing::folder("F", 2), "F(y,x,z)"},
        {"F(x,y,z)", "z", Landing::folder("F", 0), "F(z,x,y)"},
        {"F(x,y,z)", "x", Landing::folder("F", 99), "F(y,z,x)"},
        {"a F(x,y) b", "x", Landing::slot(0, 3), "a y b x"},
        {"a F(x,y) G(p,q)", "x", Landing::folder("G", 1), "a y G(p,x,q)"},
    };
    for (const auto& c : cases) {
        const auto after = grid(c.before).moving(c.id, c.landing, 4);
        ASSERT_TRUE(after) << c.before << " moving " << c.id;
        EXPECT_EQ(text(*after), c.after) << c.before << " moving " << c.id;
    }
}

TEST(Grid, PairMakesAFolderAtTheTargetsPlace)
{
    // Taking a away shifts b from index 2 to 1, and the new folder must appear there. The target
    // comes first among the children, then the moved app.
    const auto after = grid("a c b | d").moving("a", Landing::pair("b", "Work", Message::productivity), 4);
    ASSERT_TRUE(after);
    ASSERT_EQ(after->pages.size(), 2);
    ASSERT_EQ(after->pages[0].size(), 2);
    const Tile& folder = after->pages[0][1];
    EXPECT_TRUE(folder.id.startsWith("group:"));
    EXPECT_EQ(folder.title, "Work");
    EXPECT_EQ(folder.automaticTitle, Message::productivity);
    EXPECT_EQ(folder.children, (QList<QString>{"b", "a"}));
    EXPECT_EQ(after->pages[0][0].id, "c");
}

TEST(Grid, LandingsCompareByCaseAndValues)
{
    EXPECT_EQ(Landing::slot(1, 2), Landing::slot(1, 2));
    EXPECT_NE(Landing::slot(1, 2), Landing::slot(2, 1));
    // Both name F, so only the kind of landing tells them apart.
    EXPECT_NE(Landing::folder("F", 0), Landing::pair("F", ""));
    // The automatic title is part of the value, even when id and title are equal.
    EXPECT_NE(Landing::pair("b", "T"), Landing::pair("b", "T", Message::games));
}
