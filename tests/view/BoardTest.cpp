/*
 * Checks a paged board of tiles: clamped and animated page turns, scrubbing, which tile views stay
 * alive, hit testing, rearrangement previews, marks and callbacks. Tests put their apps in the
 * catalog, start a library through makeBoard, hand pages to display and then act on the board. The
 * strip carries the tile views page beside page and slides under the clipping board: its frame is
 * the resting state, its presentation what shows during an animation. Time moves only as the tests
 * advance the fixture's clock, so they can stop just before and just after an animation ends.
 */
#include "LauncherTesting.h"

#include "view/Board.h"
#include "view/Dots.h"
#include "view/TileView.h"

#include <QGraphicsScene>
#include <QSet>

using namespace tessera;

namespace {

using Pages = QList<QList<Tile>>;

// Owns the board under test and counts its onPage calls. The library, vault, animator, clock and
// catalog come from the base fixture. A test that makes several boards resets the old one at the
// end of each round, so that it is gone before makeBoard starts the library again.
class BoardTest : public test::LauncherTest {
protected:
    void TearDown() override
    {
        // The board was built on the base fixture's library, vault and animator, so it goes before
        // the base tears down.
        board.reset();
        test::LauncherTest::TearDown();
    }

    // `count` pages of `perPage` applications, and a library that knows them all.
    Pages pagesOf(int count, int perPage = 3)
    {
        // Call this before makeBoard, so that the catalog is filled when the library starts.
        // Calling it again replaces the same keys with equal entries, so loops may repeat it.
        Pages pages;
        for (int p = 0; p < count; ++p) {
            QList<Tile> page;
            for (int i = 0; i < perPage; ++i) {
                // Page 1, tile 2 becomes "App 1-2" with the id com.example.app1x2. Ids are unique
                // across pages, which the id sets below depend on, and one test spells such an id
                // out.
                const QString name = QString("App %1-%2").arg(p).arg(i);
                const QString id = QString("com.example.app%1x%2").arg(p).arg(i);
                catalog.insert(id, test::app(id, name, {"/Applications/" + name + ".app"}));
                page.append(Tile::app(id));
            }
            pages.append(page);
        }
        return pages;
    }

    // A board of 700 × 500 over a 7 × 5 grid: cells 86.2 × 100, icons of side 70, labels of 9.
    void makeBoard(Language language = Language::english, QSizeF size = {700, 500}, bool labels = true)
    {
        // The library's own file holds none of the test's tiles. What the board shows comes from
        // the pages given to display; the library supplies settings, language and the apps behind
        // the ids.
        LibraryFile file = fileWith({{}}, language);
        file.settings.showLabels = labels;
        start(file);
        board = std::make_unique<Board>(*library, *vault, Board::Nesting::main, animator);
        board->setFrame(QRectF(QPointF(), size));
        // Counts every call, including the one display makes, so tests set pageCalls back to 0
        // before the step they measure.
        board->onPage = [this] { ++pageCalls; };
    }

    // The ids that have a view now, whether on the current page, a neighbour or a page still being
    // left. It also checks on the way that each view is a child of the strip, since a view
    // parented elsewhere would not move with the pages.
    QSet<QString> liveIDs() const
    {
        QSet<QString> ids;
        for (auto it = board->views().begin(); it != board->views().end(); ++it) {
            EXPECT_EQ(it.value()->parentItem(), &board->strip());
            ids.insert(it.key());
        }
        return ids;
    }

    // Indexes outside the pages are skipped, so a caller can write page - 1, page, page + 1 at
    // either end: for page 0 of ten, {-1, 0, 1} gives the ids of pages 0 and 1.
    static QSet<QString> idsOf(const Pages& pages, std::initializer_list<int> indexes)
    {
        QSet<QString> ids;
        for (const int index : indexes)
            if (index >= 0 && index < pages.size())
                for (const Tile& tile : pages[index])
                    ids.insert(tile.id);
        return ids;
    }

    // Where the strip appears at the clock's present time. During a slide this differs from
    // strip().frame(), which already holds the destination.
    double stripX() const { return board->strip().presentation().position.x(); }

    // Null until makeBoard runs; tests that loop over cases also reset it between rounds.
    std::unique_ptr<Board> board;
    int pageCalls = 0;
};

// Before the first display there is not even the one empty page that display makes out of an empty
// list, and current() must still answer with an empty page instead of indexing into nothing.
TEST_F(BoardTest, ABoardShowsNothingUntilDisplay)
{
    makeBoard();
    EXPECT_TRUE(board->pages().isEmpty());
    EXPECT_TRUE(board->views().isEmpty());
    EXPECT_TRUE(board->current().isEmpty());
    EXPECT_EQ(board->transition(), 0);
    EXPECT_EQ(pageCalls, 0);
    EXPECT_TRUE(board->flags() & QGraphicsItem::ItemClipsChildrenToShape);
    EXPECT_EQ(board->childItems(), QList<QGraphicsItem*>{&board->strip()});
}

// A page number outside the list moves to the nearest end, and an empty list becomes a single
// empty page. The strip is then 700 wide per page and shifted left by 700 for each page before the
// shown one: page 7 of three becomes page 2, at x = -1400 in a strip of 2100.
TEST_F(BoardTest, DisplayClampsThePageAndTellsOnce)
{
    const Pages three = pagesOf(3);
    makeBoard();
    struct Case {
        const char* name;
        Pages pages;
        int page;
        int shown;
        double stripWidth;
    };
    const Case cases[] = {
        {"no pages: one empty page", {}, 0, 0, 700},
        {"no pages, page 4", {}, 4, 0, 700},
        {"within", three, 1, 1, 2100},
        {"beyond the last", three, 7, 2, 2100},
        {"negative", three, -3, 0, 2100},
    };
    // Each display must raise the counter by exactly one, even where the page shown stays the same
    // as in the case before.
    int transition = board->transition();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pageCalls = 0;
        board->display(c.pages, c.page, std::nullopt, QString());
        EXPECT_EQ(board->page(), c.shown);
        EXPECT_EQ(board->pages().size(), std::max<qsizetype>(c.pages.size(), 1));
        EXPECT_EQ(board->strip().frame(), QRectF(-700.0 * c.shown, 0, c.stripWidth, 500));
        EXPECT_EQ(pageCalls, 1);
        EXPECT_EQ(board->transition(), ++transition);
    }
}

// Of four pages, 99 lands on page 3 and -5 on page 0. Each changes the page, so onPage runs twice;
// the last turn, to the page already shown, adds no call.
TEST_F(BoardTest, TurnsClampAndOnlyAChangeTellsOnPage)
{
    const Pages pages = pagesOf(4);
    makeBoard();
    board->display(pages, 1, std::nullopt, QString());
    pageCalls = 0;
    board->turn(99, std::nullopt, Board::Pace::immediate);
    EXPECT_EQ(board->page(), 3);
    EXPECT_EQ(board->strip().frame().topLeft(), QPointF(-2100, 0));
    board->turn(-5, std::nullopt, Board::Pace::immediate);
    EXPECT_EQ(board->page(), 0);
    EXPECT_EQ(pageCalls, 2);

    // To the page it rests on: nothing animates and nobody is told.
    board->turn(0, std::nullopt, Board::Pace::animated);
    EXPECT_FALSE(board->strip().hasAnimations());
    EXPECT_EQ(pageCalls, 2);
}

// However far the turn, the strip slides just one page width. Going from 0 to 5 it starts at page
// 4's place, -3500 + 700 = -2800, and ends at -3500, so pages 1 to 3 need no views.
TEST_F(BoardTest, ATurnFromPage0To5SlidesTheLastPageWidthAndThenDropsPage0)
{
    const Pages pages = pagesOf(10);
    makeBoard();
    board->display(pages, 0, std::nullopt, QString());
    pageCalls = 0;
    board->turn(5, std::nullopt, Board::Pace::animated);
    EXPECT_EQ(board->page(), 5);
    EXPECT_EQ(pageCalls, 1);
    EXPECT_EQ(board->strip().frame().topLeft(), QPointF(-3500, 0)) << "the model is at rest at once";
    EXPECT_EQ(stripX(), -2800) << "page 4's place shows first";
    EXPECT_EQ(liveIDs(), idsOf(pages, {0, 4, 5, 6})) << "the old page keeps its views while it may show";

    clock.advance(0.1);
    EXPECT_LT(stripX(), -2800);
    EXPECT_GT(stripX(), -3500);
    // 0.24 s in all, just short of the slide's 0.255 s, so the completion has not run and page 0
    // keeps its views.
    clock.advance(0.14);
    EXPECT_EQ(liveIDs(), idsOf(pages, {0, 4, 5, 6}));
    clock.advance(0.03); // past 0.255 s, at the next frame
    EXPECT_EQ(stripX(), -3500);
    EXPECT_FALSE(board->strip().hasAnimations());
    EXPECT_EQ(liveIDs(), idsOf(pages, {4, 5, 6})) << "dropped at completion";
}

// A replaced turn's completion still runs, but it must not clean up for the turn that took over.
// If it did, page 5's views would vanish while the slide from 5 to 3 can still show them.
TEST_F(BoardTest, ANewerTurnMakesTheOlderCompletionDoNothing)
{
    const Pages pages = pagesOf(10);
    makeBoard();
    board->display(pages, 0, std::nullopt, QString());
    board->turn(5, std::nullopt, Board::Pace::animated);
    clock.advance(0.1);
    // Going down from 5 to 3, the strip enters from the higher side: page 3 rests at -2100 and the
    // slide starts one width further on, at -2800, wherever the first slide had got to.
    board->turn(3, std::nullopt, Board::Pace::animated);
    EXPECT_EQ(stripX(), -2800) << "from the side it comes from: page 4's place";
    clock.advance(0); // the replaced animation's completion runs here
    EXPECT_EQ(liveIDs(), idsOf(pages, {2, 3, 4, 5}));
    EXPECT_TRUE(board->strip().hasAnimations()) << "the newer turn still slides";
    // 0.2 s into the newer turn, which is 0.3 s after the older one began. Page 5's views are
    // still there, so the older turn's length no longer counts.
    clock.advance(0.2);
    EXPECT_EQ(liveIDs(), idsOf(pages, {2, 3, 4, 5}));
    clock.advance(0.1);
    EXPECT_EQ(stripX(), -2100);
    EXPECT_EQ(liveIDs(), idsOf(pages, {2, 3, 4}));

    // A display does the same to a running turn.
    board->turn(0, std::nullopt, Board::Pace::animated);
    board->display(pages, 0, std::nullopt, QString());
    EXPECT_FALSE(board->strip().hasAnimations()) << "display removes the strip's animations";
    EXPECT_EQ(stripX(), 0);
    // Display settles the live set at once. The turn kept page 0's views beside those of 7, 8 and
    // 9; after the display and the time of a whole slide, only the last three pages have views.
    board->turn(8, std::nullopt, Board::Pace::animated);
    clock.advance(0.1);
    board->display(pages, 8, std::nullopt, QString());
    clock.advance(0.3);
    EXPECT_EQ(liveIDs(), idsOf(pages, {7, 8, 9}));
}

// Page 2 rests at -1400 and the scrub drags the strip to -1500 without changing the page. Turning
// to page 2 again therefore has a distance to cover but no page change to report: animated, it
// starts from the scrubbed place, not from a page width away.
TEST_F(BoardTest, AfterAScrubATurnToTheSamePageSlidesBackWithoutOnPage)
{
    const Pages pages = pagesOf(4);
    makeBoard();
    for (const Board::Pace pace : {Board::Pace::animated, Board::Pace::immediate}) {
        SCOPED_TRACE(pace == Board::Pace::animated ? "animated" : "immediate");
        board->display(pages, 2, std::nullopt, QString());
        pageCalls = 0;
        board->scrub(-100);
        EXPECT_EQ(stripX(), -1500);
        board->turn(2, std::nullopt, pace);
        EXPECT_EQ(board->strip().frame().topLeft(), QPointF(-1400, 0));
        if (pace == Board::Pace::animated) {
            EXPECT_EQ(stripX(), -1500);
            clock.advance(0.1);
            EXPECT_GT(stripX(), -1500);
            EXPECT_LT(stripX(), -1400);
            // 0.27 s in all, past the 0.255 s of a slide.
            clock.advance(0.17);
        }
        EXPECT_EQ(stripX(), -1400);
        EXPECT_EQ(pageCalls, 0);
    }
}

// An animated turn falls back to an immediate one under each entry of kMotionOff. No animation
// means no completion, so nothing drops the old page's views as time passes; they last until the
// next call that positions the board.
TEST_F(BoardTest, WithMotionOffEveryTurnIsImmediate)
{
    const Pages pages = pagesOf(10);
    makeBoard();
    for (const test::MotionOff& off : test::kMotionOff) {
        SCOPED_TRACE(off.name);
        off.apply();
        board->display(pages, 0, std::nullopt, QString());
        board->turn(5, std::nullopt, Board::Pace::animated);
        EXPECT_FALSE(board->strip().hasAnimations());
        EXPECT_EQ(stripX(), -3500);
        clock.advance(1);
        EXPECT_EQ(liveIDs(), idsOf(pages, {0, 4, 5, 6})) << "page 0's views wait for the next positioning";
        board->position(std::nullopt, Board::Origin::rest);
        EXPECT_EQ(liveIDs(), idsOf(pages, {4, 5, 6}));
    }
}

// A pull past an end, where there is no page to reach, is damped: 100 moves the strip by 21.
// Towards an existing page it follows in full. A positive amount pulls towards the previous page,
// and right to left turns the direction on screen: on page 0 of three in Arabic, the strip rests
// at -1400 and a pull of 100 takes it to -1421.
TEST_F(BoardTest, TheRubberBandAtBothEndsAndRightToLeft)
{
    struct Case {
        const char* name;
        Language language;
        int pages;
        int page;
        double amount;
        double shift; // the strip's displacement from its rest, on screen
    };
    const Case cases[] = {
        {"first page, pulled towards the previous", Language::english, 3, 0, 100, 21},
        {"first page, pulled towards the next", Language::english, 3, 0, -100, -100},
        {"middle page", Language::english, 3, 1, -100, -100},
        {"middle page, other way", Language::english, 3, 1, 100, 100},
        {"last page, pulled towards the next", Language::english, 3, 2, -100, -21},
        {"one page damps both ways", Language::english, 1, 0, -100, -21},
        {"one page, other way", Language::english, 1, 0, 100, 21},
        {"right to left, first page", Language::arabic, 3, 0, 100, -21},
        {"right to left, middle page", Language::arabic, 3, 1, 100, -100},
        {"right to left, last page", Language::arabic, 3, 2, -100, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Pages pages = pagesOf(c.pages);
        makeBoard(c.language);
        board->display(pages, c.page, std::nullopt, QString());
        // Right to left, the pages lie in reverse along the strip, so the rest has to come from
        // pageX and not from the page number times the width.
        const double rest = -board->pageX(c.page);
        if (c.language.isRTL()) {
            EXPECT_EQ(board->pageX(0), 700.0 * (c.pages - 1)) << "page 0 at the right end";
        }
        // An animation under a key of the test's own, on a property a slide does not use, and far
        // longer than the test. It shows that a scrub clears the strip entirely and not just a
        // turn's slide.
        board->strip().addAnimation("other", Animation::basic(LayerProperty::opacity, 0.0, 1.0, 5.0));
        board->scrub(c.amount);
        EXPECT_FALSE(board->strip().hasAnimations()) << "a scrub removes the strip's animations";
        EXPECT_NEAR(board->strip().frame().x() - rest, c.shift, 1e-9);
        EXPECT_EQ(board->strip().frame().y(), 0);
        board.reset();
    }
}

// The current page and its direct neighbours have views, at most 3 pages of 3 tiles. Stepping
// through the pages, each new page was a neighbour a moment before, so its view must be the same
// object afterwards.
TEST_F(BoardTest, ViewsHoldExactlyTheLiveSetAndAreKeptByID)
{
    const Pages pages = pagesOf(10);
    makeBoard();
    for (int page = 0; page < 10; ++page) {
        SCOPED_TRACE(page);
        // Taken before the display, while this page is still the neighbour. Page 0 has no earlier
        // view to compare.
        const TileView* kept = page > 0 ? board->view(pages[page][0].id) : nullptr;
        board->display(pages, page, std::nullopt, QString());
        EXPECT_EQ(liveIDs(), idsOf(pages, {page - 1, page, page + 1}));
        EXPECT_LE(board->views().size(), 9);
        if (kept) {
            EXPECT_EQ(board->view(pages[page][0].id), kept) << "reused, not rebuilt";
        }
        for (const Tile& tile : pages[page]) {
            const TileView* view = board->view(tile.id);
            ASSERT_TRUE(view);
            EXPECT_TRUE(view->isAccessibilityElement());
            // A view's frame is in the strip's coordinates: its cell within a page, moved by the
            // page's place in the strip.
            EXPECT_EQ(view->frame(), board->metrics().cell(int(pages[page].indexOf(tile))).translated(board->pageX(page), 0));
        }
        // The page before is still alive as a neighbour but out of sight, so accessibility must
        // not offer its tiles.
        if (page > 0) {
            EXPECT_FALSE(board->view(pages[page - 1][0].id)->isAccessibilityElement());
        }
    }
}

// A tile is hit on its icon, on its label when labels show, and within a margin of 2 points around
// the icon; the rest of the cell finds nothing. While editing, the badge of a removable tile adds
// to that area: the point (-3, -3) lies outside the margin and counts only there.
TEST_F(BoardTest, TheTileUnderAPoint)
{
    const Pages pages = pagesOf(2, 4);
    struct Case {
        const char* name;
        QSizeF size;
        bool labels;
        bool editing;
        int index;      // the tile whose view the point is measured from
        QPointF offset; // from the icon square's top left, in the view
        int found;      // the index found, or -1
    };
    const Case cases[] = {
        {"the icon's middle", {700, 500}, true, false, 1, {35, 35}, 1},
        {"just below the icon, on the label", {700, 500}, true, false, 1, {35, 74}, 1},
        {"the same with labels hidden", {700, 500}, false, false, 1, {35, 74}, -1},
        {"within the 2 points beside the icon", {700, 500}, true, false, 2, {-1.5, 20}, 2},
        {"beyond them", {700, 500}, true, false, 2, {-2.5, 20}, -1},
        {"past the page's last tile", {700, 500}, true, false, 10, {35, 35}, -1},
        {"on a removable tile's badge outside the hit area", {300, 200}, false, true, 0, {-3, -3}, 0},
        {"there without editing", {300, 200}, false, false, 0, {-3, -3}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeBoard(Language::english, c.size, c.labels);
        board->setEditing(c.editing);
        board->display(pages, 1, std::nullopt, QString());
        const Metrics metrics = board->metrics();
        const QRectF cell = metrics.cell(c.index);
        // Cell 10 has no tile on a page of four, so the last tile's view lends its icon rectangle;
        // icons sit alike in all cells of a page.
        const TileView* probe = board->view(pages[1][std::min(c.index, 3)].id);
        ASSERT_TRUE(probe);
        // In the board's coordinates. Page 1 starts 700 along the strip, the strip rests at -700,
        // and the two cancel out, so the cell needs no page offset.
        const QPointF point = cell.topLeft() + probe->iconRect().topLeft() + c.offset;
        const TileView* found = board->tile(point);
        if (c.found < 0) {
            EXPECT_EQ(found, nullptr);
        } else {
            EXPECT_EQ(found, board->view(pages[1][c.found].id));
        }
        board.reset();
    }

    makeBoard();
    board->display(pages, 0, std::nullopt, QString());
    EXPECT_EQ(board->tile({-1, 10}), nullptr) << "outside the bounds";
    // The right edge itself is already outside. Page 1 has live views beyond it, and they must not
    // be found through the clipped border.
    EXPECT_EQ(board->tile({700, 10}), nullptr);
}

// Both tiles are editing and the point lies within both badge rectangles, so only removability
// separates them: the app under /Applications is found and the one under /System/Applications is
// not.
TEST_F(BoardTest, TheBadgeFindsOnlyRemovableTiles)
{
    catalog.insert("com.example.system", test::app("com.example.system", "System", {"/System/Applications/System.app"}));
    catalog.insert("com.example.mine", test::app("com.example.mine", "Mine", {"/Applications/Mine.app"}));
    makeBoard(Language::english, {300, 200}, false);
    const Pages pages = {{Tile::app("com.example.mine"), Tile::app("com.example.system")}};
    board->setEditing(true);
    board->display(pages, 0, std::nullopt, QString());
    for (int index = 0; index < 2; ++index) {
        const TileView* view = board->view(pages[0][index].id);
        ASSERT_TRUE(view);
        EXPECT_TRUE(view->editing());
        const QPointF point = view->frame().topLeft() + view->iconRect().topLeft() + QPointF(-3, -3);
        EXPECT_TRUE(view->cross().contains(point - view->frame().topLeft()));
        EXPECT_EQ(board->tile(point), index == 0 ? view : nullptr) << index;
    }
}

// A preview rearranges the views of the current page without changing its tiles. A tile in the
// proposal takes the first slot it is listed in; one left out is hidden at its home slot; the
// dragged one takes its proposed slot but stays hidden, leaving a gap there.
TEST_F(BoardTest, PreviewAlphasAndSlots)
{
    const Pages pages = pagesOf(4, 4);
    makeBoard();
    board->display(pages, 1, std::nullopt, QString());
    const QList<Tile> page = pages[1];
    // Views lie in the strip's coordinates and page 1 begins one page width, 700, along it.
    const auto origin = [&](int slot) { return board->metrics().cell(slot).topLeft() + QPointF(700, 0); };
    struct Case {
        const char* name;
        std::optional<QList<Tile>> proposal;
        std::optional<QString> dragging;
        QList<int> places;   // for each tile of the page
        QList<double> alpha; // for each tile of the page
    };
    const Tile outsider = Tile::app("com.example.app3x0"); // page 3: no view while page 1 shows
    // The cases run on one board without a new display, so each also has to undo the one before.
    // In the fifth, the proposal 2, 0, 2, 1, 3 puts tile 2 in slot 0 and tile 0 in slot 1; the
    // repeat uses up slot 2, so tile 1 goes to slot 3 and tile 3 to slot 4.
    const Case cases[] = {
        {"reversed", QList<Tile>{page[3], page[2], page[1], page[0]}, std::nullopt, {3, 2, 1, 0}, {1, 1, 1, 1}},
        {"one left out, one from elsewhere", QList<Tile>{outsider, page[0], page[2], page[3]}, std::nullopt, {1, 1, 2, 3}, {1, 0, 1, 1}},
        {"the dragged one", QList<Tile>{page[1], page[0], page[2], page[3]}, page[1].id, {1, 0, 2, 3}, {1, 0, 1, 1}},
        {"an empty proposal hides everything", QList<Tile>{}, std::nullopt, {0, 1, 2, 3}, {0, 0, 0, 0}},
        {"a tile proposed twice keeps its first place", QList<Tile>{page[2], page[0], page[2], page[1], page[3]}, std::nullopt, {1, 3, 0, 4}, {1, 1, 1, 1}},
        {"no proposal, no drag: all home again", std::nullopt, std::nullopt, {0, 1, 2, 3}, {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        board->preview(c.proposal, c.dragging, Board::Pace::immediate);
        for (int i = 0; i < 4; ++i) {
            const TileView* view = board->view(page[i].id);
            EXPECT_EQ(view->frame().topLeft(), origin(c.places[i])) << i;
            EXPECT_EQ(view->alpha(), c.alpha[i]) << i;
            EXPECT_EQ(view->frame().size(), board->metrics().cell(0).size());
        }
    }
    EXPECT_FALSE(board->views().contains(outsider.id)) << "a tile from another page gets no view here";

    // Animated: only what changes moves, over 0.17 s.
    board->preview(QList<Tile>{page[1], page[0], page[2]}, std::nullopt, Board::Pace::animated);
    const TileView* first = board->view(page[0].id);
    const TileView* stays = board->view(page[2].id);
    const TileView* leaves = board->view(page[3].id);
    EXPECT_EQ(first->frame().topLeft(), origin(1));
    EXPECT_EQ(first->presentation().position, origin(0));
    EXPECT_FALSE(stays->hasAnimations());
    // Each property animates under its own key, which lets the test tell a fade from a move.
    EXPECT_TRUE(leaves->hasAnimation(Flipped::keyFor(LayerProperty::opacity)));
    EXPECT_FALSE(leaves->hasAnimation(Flipped::keyFor(LayerProperty::position)));
    clock.advance(0.1);
    EXPECT_GT(first->presentation().position.x(), origin(0).x());
    EXPECT_GT(leaves->presentation().opacity, 0);
    // 0.2 s in all, past the 0.17 s, so the values are final and the animations gone.
    clock.advance(0.1);
    EXPECT_EQ(first->presentation().position, origin(1));
    EXPECT_EQ(leaves->presentation().opacity, 0);
    EXPECT_FALSE(first->hasAnimations());
}

// A tooltip gives the name only where the label cannot: when the label is too long for its cell,
// or when labels are hidden. "Mail" fits, so it has none while labels show.
TEST_F(BoardTest, LongLabelsAndHiddenLabelsGetTheirTooltip)
{
    const QString longName = "An Application With A Very Long Name";
    catalog.insert("com.example.long", test::app("com.example.long", longName, {"/Applications/Long.app"}));
    catalog.insert("com.example.short", test::app("com.example.short", "Mail", {"/Applications/Mail.app"}));
    const Pages pages = {{Tile::app("com.example.long"), Tile::app("com.example.short")}};
    for (const bool labels : {true, false}) {
        SCOPED_TRACE(labels ? "labels shown" : "labels hidden");
        makeBoard(Language::english, {700, 500}, labels);
        board->display(pages, 0, std::nullopt, QString());
        EXPECT_EQ(board->view("com.example.long")->tooltip(), longName);
        EXPECT_EQ(board->view("com.example.short")->tooltip(), labels ? std::nullopt : std::optional<QString>("Mail"));
        board.reset();
    }
}

// Marks are kept as ids on the board and passed on to whichever view has that id. An id without a
// view is allowed and simply leaves no tile marked.
TEST_F(BoardTest, MarksFollowTheIDsAndEditingOnlyTheCurrentPage)
{
    const Pages pages = pagesOf(3);
    makeBoard();
    board->setEditing(true);
    board->display(pages, 1, pages[1][0].id, QString());
    TileView* selected = board->view(pages[1][0].id);
    TileView* other = board->view(pages[1][1].id);
    EXPECT_TRUE(selected->selected());
    EXPECT_TRUE(selected->editing());
    EXPECT_TRUE(selected->hasAnimation(TileView::wiggleKey()));
    EXPECT_FALSE(board->view(pages[0][0].id)->editing()) << "a neighbour page is still";
    EXPECT_FALSE(board->view(pages[0][0].id)->hasAnimations());

    board->setActiveID(other->tile().id);
    EXPECT_FALSE(selected->selected());
    EXPECT_TRUE(other->selected());
    board->setHoverID(selected->tile().id);
    EXPECT_TRUE(selected->hover());
    board->setHoverID(std::nullopt);
    EXPECT_FALSE(selected->hover());
    board->setActiveID(QString("com.example.nowhere"));
    EXPECT_FALSE(other->selected());

    board->setTargetID(other->tile().id);
    EXPECT_TRUE(other->target());
    EXPECT_TRUE(other->hasAnimation(TileView::zoomKey()));
    // Lets the pop run out first; otherwise the check could not tell a new pop from the old one
    // still running.
    clock.advance(0.2);
    board->setTargetID(other->tile().id);
    EXPECT_FALSE(other->hasAnimation(TileView::zoomKey())) << "the same target does not pop again";
    board->setTargetID(selected->tile().id);
    EXPECT_FALSE(other->target());
    EXPECT_TRUE(selected->target());

    // A turn clears all three and moves editing to the new page.
    board->turn(2, pages[2][2].id, Board::Pace::immediate);
    EXPECT_FALSE(board->hoverID());
    EXPECT_FALSE(board->targetID());
    // This pointer is still valid because page 1 is a neighbour of page 2 and keeps its views.
    // After a turn further away it would have to be looked up again.
    EXPECT_FALSE(selected->target());
    EXPECT_EQ(board->activeID(), pages[2][2].id);
    EXPECT_TRUE(board->view(pages[2][2].id)->selected());
    EXPECT_TRUE(board->view(pages[2][0].id)->editing());
    EXPECT_FALSE(board->view(pages[1][0].id)->editing());
    EXPECT_FALSE(board->view(pages[1][0].id)->hasAnimation(TileView::wiggleKey()));
}

// A view reaches the launcher through the board's open and showMenu callbacks. Both are optional:
// a press with no callback set still reports success and does nothing more.
TEST_F(BoardTest, ViewsAskTheBoardToOpenAndForTheMenu)
{
    const Pages pages = pagesOf(1);
    makeBoard();
    board->display(pages, 0, std::nullopt, QString());
    TileView* view = board->view(pages[0][1].id);
    EXPECT_TRUE(view->accessibilityPress()) << "no callback yet";
    QList<Tile> opened;
    QList<TileView*> menus;
    board->open = [&](const Tile& tile) { opened.append(tile); };
    board->showMenu = [&](TileView& asked) { menus.append(&asked); };
    EXPECT_TRUE(view->accessibilityPress());
    EXPECT_TRUE(view->accessibilityShowMenu());
    EXPECT_EQ(opened, QList<Tile>{pages[0][1]});
    EXPECT_EQ(menus, QList<TileView*>{view});

    // The board may drop the view inside its own callback.
    board->open = [&](const Tile&) { board->display({}, 0, std::nullopt, QString()); };
    // The callback shows an empty board while the view is still inside its own press, so the press
    // may not touch the view once the callback returns. The test does not use the pointer after
    // this either.
    EXPECT_TRUE(view->accessibilityPress());
    EXPECT_TRUE(board->views().isEmpty());
}

// The dots read the count, page and direction from the board when update is called. Here onPage
// only counts, so the test calls update itself after each change.
TEST_F(BoardTest, DotsFollowTheBoardAndAnEmptyPageCanBeAppended)
{
    const Pages pages = pagesOf(3);
    makeBoard(Language::arabic);
    board->display(pages, 2, std::nullopt, QString());
    Dots dots(animator);
    dots.setFrame({0, 0, 80, 32});
    dots.update(*board);
    EXPECT_EQ(dots.count(), 3);
    EXPECT_EQ(dots.page(), 2);
    EXPECT_TRUE(dots.rightToLeft());
    EXPECT_FALSE(dots.isHidden());

    board->appendEmptyPage();
    EXPECT_EQ(board->pages().size(), 4);
    EXPECT_TRUE(board->pages().last().isEmpty());
    board->turn(3, std::nullopt, Board::Pace::immediate);
    EXPECT_EQ(board->page(), 3);
    EXPECT_TRUE(board->current().isEmpty());
    EXPECT_EQ(board->strip().frame().width(), 2800);
    // Four pages make a strip of 2800, with page 0 now at 2100 and page 3 at 0, so the last page
    // needs no shift.
    EXPECT_EQ(board->strip().frame().x(), 0) << "right to left, the last page is leftmost";
    dots.update(*board);
    EXPECT_EQ(dots.count(), 4);
    EXPECT_EQ(dots.page(), 3);
}

}
