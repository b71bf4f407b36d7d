// Tile drags on the stage, and the tile services that reveal and move a tile for its menu.
#include "DragTesting.h"

#include "support/QtPrinting.h"
#include "support/TestEnvironment.h"
#include "view/Board.h"
#include "view/DragState.h"
#include "view/Glass.h"
#include "view/QueryBar.h"
#include "view/TileView.h"

#include <QDir>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

using namespace tessera;

namespace {

using Step = test::PathDrags::Step;
using End = test::PathDrags::End;

// In the tests below, the points in a dragTile list are computed before the drag starts, while the
// callbacks run during it, with the pointer at their point. A point that depends on something the
// drag itself opens or closes therefore has to be computed in a callback and appended to the path
// there.
class StageDrag : public test::DragStageTest {
protected:
    // Needs a running drag, so it is for use inside a step's callback; landing() can be asked at
    // other times too.
    const DragState& state() const { return *stage->drag(); }
    // Empty in two cases: no drag is running, or the running drag has nowhere to land, as during a
    // search.
    std::optional<Landing> landing() const { return stage->drag() ? stage->drag()->landing : std::nullopt; }
    // The edges of the active board, on the stage, at a height inside the grid.
    QPointF leadingEdge() const { return onBoard({10, 500}); }
    QPointF trailingEdge() const { return onBoard({stage->activeBoard()->bounds().width() - 10, 500}); }
    // A notch of the wheel sent to a receiver: while a drag runs, the desktop hands it to the
    // drag's own window, which holds the pointer.
    void wheelNotch(int angle, QObject* receiver)
    {
        const QPointF at(960, 500);
        // An angle of 120 is one notch in Qt's units, and a negative one turns to the next page.
        // The left button is given as held, as it is during a drag.
        QWheelEvent event(at, stage->viewport()->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::LeftButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // Delivered before the call returns, so a test can check the page on the next line. The
        // event may live on the stack for the same reason.
        QCoreApplication::sendEvent(receiver, &event);
    }
};


// The expected selection is looked for in the open folder when one is named, and on the main board
// otherwise; the folder page counts only in the first case.
struct LocateCase {
    const char* name;
    int app;
    Stage::Expand expand;
    int page;
    QString selected;
    std::optional<QString> folder;
    int folderPage;
};

TEST_F(StageDrag, LocateShowsTheTileOrItsFolderOnItsPage)
{
    const LocateCase cases[] = {
        {"on page 0", 40, Stage::Expand::none, 0, id(40), std::nullopt, 0},
        {"on page 1", 80, Stage::Expand::folder, 1, id(80), std::nullopt, 0},
        {"in a folder, kept closed", 30, Stage::Expand::none, 0, games(), std::nullopt, 0},
        {"in a folder, first page", 5, Stage::Expand::folder, 0, id(5), games(), 0},
        // Children 4 … 36 in pages of 7 × 4: App 34 is the 31st.
        {"in a folder, second page", 34, Stage::Expand::folder, 0, id(34), games(), 1},
    };
    startDragLayout();
    for (const LocateCase& row : cases) {
        SCOPED_TRACE(row.name);
        // Each row starts from the last page with a search running, so locating has to end the
        // search and turn the page by itself.
        stage->pageTo(2, Stage::Input::pointer);
        type("App");
        ASSERT_TRUE(stage->isSearching());
        // With Expand::none a tile inside a folder is shown by selecting its folder: App 30 gives
        // the games folder, still closed.
        stage->locate(id(row.app), row.expand);
        EXPECT_EQ(stage->query(), "");
        EXPECT_EQ(stage->lastPage(), row.page);
        EXPECT_EQ(stage->board()->page(), row.page);
        EXPECT_EQ(stage->board()->pages(), grid().pages) << "the layout shows, not the search";
        EXPECT_EQ(stage->folderID(), row.folder);
        if (row.folder) {
            EXPECT_EQ(stage->board()->activeID(), games());
            // App 34 has index 30 among the children, and 30 / 28 puts it on the folder's page 1.
            EXPECT_EQ(stage->contents()->page(), row.folderPage);
            EXPECT_EQ(stage->contents()->activeID(), row.selected);
        } else {
            EXPECT_EQ(stage->board()->activeID(), row.selected);
        }
        // Closed without an animation, so the next row does not begin with this folder open.
        stage->closeFolder(Board::Pace::immediate);
    }
    // An open folder closes first.
    stage->openFolder(grid().pages[0][0], Stage::Input::pointer, Stage::Rename::none);
    stage->locate(id(80), Stage::Expand::none);
    EXPECT_EQ(stage->folderID(), std::nullopt);
    EXPECT_EQ(stage->board()->activeID(), id(80));
}

// The query is still there afterwards, so the tile has to be looked up before the search is ended.
TEST_F(StageDrag, LocateOfAnUnknownIdChangesNothing)
{
    startDragLayout();
    type("App 1");
    stage->locate("com.example.none", Stage::Expand::folder);
    EXPECT_EQ(stage->query(), "App 1");
}

// The expected selection is the moved tile itself, or the folder when the tile went into one,
// since that folder stays closed.
struct MoveCase {
    const char* name;
    QString id;
    Landing landing;
    int page;
    QString selected;
};

TEST_F(StageDrag, MoveIsOneUndoableChangeThatRevealsTheTile)
{
    const MoveCase cases[] = {
        {"to the next page", id(40), Landing::slot(1, 0), 1, id(40)},
        {"out of a folder", id(5), Landing::slot(2, 1), 2, id(5)},
        {"into a folder", id(80), Landing::folder(tools(), 0), 0, tools()},
        {"a folder to another page", games(), Landing::slot(2, 0), 2, games()},
    };
    startDragLayout();
    const Grid before = grid();
    for (const MoveCase& row : cases) {
        SCOPED_TRACE(row.name);
        // A folder is opened and a search typed first, so that the move has both to clear before
        // the tile can be seen.
        stage->openFolder(grid().pages[0][0], Stage::Input::pointer, Stage::Rename::none);
        type("App");
        stage->move(row.id, row.landing);
        // The grid's own move gives the expected layout without touching the old one. The 35 is
        // the number of tiles a page holds.
        const std::optional<Grid> expected = before.moving(row.id, row.landing, 35);
        ASSERT_TRUE(expected);
        EXPECT_EQ(grid(), *expected);
        // Holds for every row because each one undoes its change at the end, which also gives the
        // next row the layout it is compared with.
        ASSERT_EQ(library->undoStack().size(), 1);
        EXPECT_EQ(library->undoStack().last().grid, before);
        EXPECT_EQ(stage->query(), "");
        EXPECT_EQ(stage->folderID(), std::nullopt);
        EXPECT_EQ(stage->board()->page(), row.page);
        EXPECT_EQ(stage->board()->pages(), grid().pages);
        EXPECT_EQ(stage->board()->activeID(), row.selected);
        library->undo();
        ASSERT_EQ(grid(), before) << "one step undoes it";
        // Undoing changes the library; the stage takes up the restored layout when it is told to
        // reload.
        stage->reload();
    }
}

TEST_F(StageDrag, MoveToAnInvalidLandingChangesNothingNotEvenTheSearch)
{
    const Landing invalid[] = {
        Landing::folder(games(), 0),      // a folder into a folder
        Landing::pair(id(40), "Pair"),   // a folder onto an application
        Landing::slot(7, 0),              // past the new page
    };
    startDragLayout();
    type("App");
    const Grid before = grid();
    for (const Landing& landing : invalid) {
        // The search survives each refusal, so a landing has to be checked before anything on the
        // stage is changed.
        stage->move(tools(), landing);
        EXPECT_EQ(grid(), before);
        EXPECT_EQ(library->undoStack().size(), 0);
        EXPECT_EQ(stage->query(), "App");
    }
    // The landing is a good one here; it is the unknown tile that makes the move fail.
    stage->move("com.example.none", Landing::slot(0, 0));
    EXPECT_EQ(stage->query(), "App");
}

// An application offers its bundle's URL to be copied or linked, while a folder tile has no URL
// and offers a copy alone. The positions are read before the drag, for comparison with what the
// drag recorded.
TEST_F(StageDrag, TheDragCarriesTheTileIdAndAnApplicationsFirstCopy)
{
    startDragLayout();
    struct Row {
        QString tile;
        QList<QUrl> urls;
        Qt::DropActions offered;
    };
    const Row rows[] = {
        {id(40), {QUrl::fromLocalFile("/Applications/App 40.app")}, Qt::CopyAction | Qt::LinkAction},
        {tools(), {}, Qt::CopyAction},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.tile.toStdString());
        const TileView* view = stage->board()->view(row.tile);
        const QPointF pressed = tilePoint(row.tile);
        const QPointF iconCorner = inStage(view, view->iconRect().topLeft());
        const QSizeF iconSize = view->iconRect().size();
        // Selected on purpose, so that the callback can show that starting a drag clears the
        // selection.
        stage->board()->setActiveID(row.tile);
        dragTile(row.tile, {{cellOnStage(20).center(), [&] {
                                 // A failed ASSERT in a callback leaves the callback only; the
                                 // drag and the checks after it still run.
                                 ASSERT_NE(stage->drag(), nullptr);
                                 EXPECT_EQ(state().tile.id, row.tile);
                                 EXPECT_EQ(state().original, grid());
                                 EXPECT_EQ(stage->board()->activeID(), std::nullopt);
                                 EXPECT_EQ(stage->board()->view(row.tile)->alpha(), 0) << "hidden in its place";
                             }}},
                 End::outside);
        EXPECT_EQ(path.tile, row.tile);
        EXPECT_EQ(path.urls, row.urls);
        EXPECT_EQ(path.offered, row.offered);
        EXPECT_EQ(path.pixmap, iconSize.toSize());
        // The hot spot is the pressed point measured from the icon's corner, so the picture stays
        // under the pointer where it was taken hold of.
        EXPECT_EQ(path.hotSpot, (pressed + QPointF(8, 0) - QPointF(8, 0) - iconCorner).toPoint());
        EXPECT_EQ(path.answers, QList<Qt::DropAction>{Qt::CopyAction}) << "its own drag is answered with a copy";
        EXPECT_EQ(stage->board()->view(row.tile)->alpha(), 1) << "a drag nobody took restores at once";
    }
    // Leaving the launcher is not enough to dismiss it; the drop must also be accepted elsewhere.
    EXPECT_TRUE(host.calls.isEmpty());
}

// The limit lies between the two rows: 0.30 of the icon's side from the centre still makes a pair,
// 0.32 gives the slot after the tile. A pair leaves the page as it is and marks its target; a slot
// re-flows the page and marks none.
TEST_F(StageDrag, APairIsProposedNearAnIconsCentreAndASlotFartherAway)
{
    struct Row {
        const char* name;
        double reach;
        bool pair;
    };
    const Row rows[] = {{"within 0.31 of the side", 0.30, true}, {"just outside", 0.32, false}};
    startDragLayout();
    const Grid before = grid();
    const double side = stage->board()->metrics().side;
    const Message name = library->proposedName(id(40), id(50));
    // The new folder keeps both forms of its name: the English text as its title and the message
    // as its automatic title.
    const QString title = Language(Language::english)(name);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // App 50 is the 16th tile of page 0.
        const QPointF point = iconCentre(15) + QPointF(row.reach * side, 0);
        dragTile(id(40), {{point, [&] {
                               ASSERT_TRUE(landing());
                               EXPECT_EQ(state().timerKey, "") << "no timer";
                               if (row.pair) {
                                   EXPECT_EQ(*landing(), Landing::pair(id(50), title, name));
                                   EXPECT_EQ(state().preview, std::nullopt) << "the page does not re-flow";
                                   EXPECT_EQ(stage->board()->targetID(), id(50));
                                   EXPECT_TRUE(stage->board()->view(id(50))->target());
                               } else {
                                   EXPECT_EQ(*landing(), Landing::slot(0, 16));
                                   ASSERT_TRUE(state().result);
                                   EXPECT_EQ(state().preview, state().result->pages[0]);
                                   EXPECT_EQ(stage->board()->targetID(), std::nullopt);
                               }
                               // Well past the 0.75 that a folder takes to open, to show that
                               // resting on an application opens nothing before the drop.
                               clock.advance(2);
                               EXPECT_EQ(stage->folderID(), std::nullopt);
                           }}},
                 End::outside);
        EXPECT_EQ(grid(), before);
    }

    // Dropped, the pair makes a folder named for its two applications and opens it.
    dragTile(id(40), {{iconCentre(15)}});
    // A location is a place on a page, so a tile inside a folder has none and is found through its
    // parent.
    const std::optional<TilePlace> place = grid().location(id(40));
    EXPECT_FALSE(place) << "inside the new folder";
    const std::optional<Tile> made = grid().parent(id(40));
    ASSERT_TRUE(made);
    // The application that was dropped on comes first and the dragged one second.
    EXPECT_EQ(made->children, (QList<QString>{id(50), id(40)}));
    EXPECT_EQ(made->title, title);
    EXPECT_EQ(made->automaticTitle, name);
    // App 50 stood at index 15. Taking App 40 from index 5 moves it, and so the folder that
    // replaces it, to 14.
    EXPECT_EQ(grid().location(made->id), (TilePlace{0, 14}));
    EXPECT_EQ(stage->folderID(), made->id);
    EXPECT_EQ(library->undoStack().size(), 1);
}

TEST_F(StageDrag, AFolderTileOnlyMovesBetweenSlots)
{
    startDragLayout();
    dragTile(tools(), {{iconCentre(15), [&] {
                            EXPECT_EQ(*landing(), Landing::slot(0, 16)) << "not onto an application";
                            EXPECT_EQ(stage->board()->targetID(), std::nullopt);
                        }},
                       {iconCentre(1), [&] {
                            EXPECT_EQ(*landing(), Landing::slot(0, 2)) << "not into another folder";
                            EXPECT_EQ(state().timerKey, "");
                            // Longer than a folder's opening wait of 0.75, so a folder held over
                            // another one does not open it.
                            clock.advance(1);
                            EXPECT_EQ(stage->folderID(), std::nullopt);
                        }},
                       {iconCentre(15)}});
    // Slots are counted with the dragged tile still in its old place: slot 16 becomes index 15
    // once the tile has left index 0.
    EXPECT_EQ(grid().location(tools()), (TilePlace{0, 15}));
    EXPECT_EQ(grid().location(games()), (TilePlace{0, 0}));
}

TEST_F(StageDrag, RestingAtAnEdgeTurnsAfterItsWaitAndAgainAfterThePause)
{
    startDragLayout();
    stage->pageTo(2, Stage::Input::pointer);
    dragTile(id(105), {{leadingEdge(), [&] {
                            // The key is made of the kind of wait and the direction of the turn,
                            // here -1 for backwards.
                            EXPECT_EQ(state().timerKey, "turn--1");
                            EXPECT_EQ(*landing(), Landing::slot(2, 0));
                            clock.advance(0.47);
                            EXPECT_EQ(stage->board()->page(), 2);
                            // Together with the 0.47 above this makes the 0.48 that the pointer
                            // must rest at the edge before the first turn.
                            clock.advance(0.01);
                            EXPECT_EQ(stage->board()->page(), 1);
                            EXPECT_EQ(*landing(), Landing::slot(1, 35)) << "the end of the new page";
                            EXPECT_EQ(state().timerKey, "cooldown");
                            clock.advance(0.89);
                            EXPECT_EQ(stage->board()->page(), 1);
                            // The pause after a turn is 0.9. When it ends with the pointer still
                            // at the edge, the next turn follows at once, without another wait of
                            // 0.48.
                            clock.advance(0.01);
                            EXPECT_EQ(stage->board()->page(), 0);
                            clock.advance(3);
                            EXPECT_EQ(stage->board()->page(), 0) << "page 0 has no leading zone";
                            EXPECT_EQ(state().timerKey, "");
                            EXPECT_EQ(stage->lastPage(), 2) << "a drag does not move the remembered page";
                        }}});
    // App 105 enters the full page 0, which passes a tile on to page 1; that page passes App 104
    // on to page 2, which App 105 had left empty.
    EXPECT_EQ(grid().location(id(105))->page, 0);
    // The full pages pass their last tiles on.
    EXPECT_EQ(grid().pages[2], QList<Tile>{Tile::app(id(104))});
}

TEST_F(StageDrag, TheTrailingEdgeAddsOneNewPagePerDragAndNoneForALastPagesOnlyTile)
{
    startDragLayout();
    const Grid before = grid();
    stage->pageTo(1, Stage::Input::pointer);
    dragTile(id(80), {{trailingEdge(), [&] {
                           clock.advance(0.48);
                           EXPECT_EQ(stage->board()->page(), 2);
                           clock.advance(0.9);
                           // Page 2 was the last, so this second turn makes page 3 and the page
                           // count goes from 3 to 4.
                           EXPECT_EQ(stage->board()->page(), 3);
                           EXPECT_EQ(stage->board()->pages().size(), 4);
                           EXPECT_EQ(*landing(), Landing::slot(3, 0));
                           clock.advance(3);
                           EXPECT_EQ(stage->board()->pages().size(), 4) << "once per drag";
                           EXPECT_EQ(stage->board()->page(), 3);
                       }}});
    ASSERT_EQ(grid().pages.size(), 4);
    EXPECT_EQ(grid().pages[3], QList<Tile>{Tile::app(id(80))});
    EXPECT_EQ(stage->board()->page(), 3);

    library->undo();
    stage->reload();
    stage->pageTo(2, Stage::Input::pointer);
    // The second half needs the three pages back, so it stops here if undoing did not restore
    // them.
    ASSERT_EQ(grid(), before);
    // App 105 is alone on the last page. A new page for it would leave its old one empty and give
    // the same layout again.
    dragTile(id(105), {{trailingEdge(), [&] {
                            clock.advance(0.48);
                            clock.advance(3);
                            EXPECT_EQ(stage->board()->page(), 2);
                            EXPECT_EQ(stage->board()->pages().size(), 3) << "no page of its own";
                        }}});
    EXPECT_EQ(grid(), before);
}

TEST_F(StageDrag, AWheelNotchMidDragTurnsThePage)
{
    startDragLayout();
    // Stands for the window that follows the pointer in a drag; what matters is that the wheel
    // event reaches a receiver other than the stage.
    QWindow dragIcon;
    dragTile(id(40), {{cellOnStage(20).center(), [&] {
                           // The filter is installed once the drag's loop runs.
                           clock.advance(0);
                           wheelNotch(-120, &dragIcon);
                           EXPECT_EQ(stage->board()->page(), 1);
                           // After a turn the landing is the end of the new page, not the cell
                           // under the resting pointer.
                           EXPECT_EQ(*landing(), Landing::slot(1, 35));
                       }},
                      {std::nullopt}},
             End::outside);
    EXPECT_EQ(stage->board()->page(), 0) << "restored to the page it began on";
    // After the drag the wheel is the stage's own again.
    clock.advance(1);
    // Sent to the same window as before, but without a drag it no longer turns the stage's page;
    // the viewport's own wheel event does.
    wheelNotch(-120, &dragIcon);
    EXPECT_EQ(stage->board()->page(), 0);
    wheelNotch(-120, stage->viewport());
    EXPECT_EQ(stage->board()->page(), 1);
}

TEST_F(StageDrag, AFolderOpensAfterItsWaitAndTheDragGoesOnInside)
{
    startDragLayout();
    dragTile(id(40), {{iconCentre(0), [&] {
                           // The folder has three children, so index 3 puts the tile after the
                           // last of them.
                           EXPECT_EQ(*landing(), Landing::folder(tools(), 3));
                           EXPECT_EQ(stage->board()->targetID(), tools());
                           EXPECT_EQ(state().preview, std::nullopt);
                           // The key joins "in-" and the folder's identifier, so waits for
                           // different folders have different keys.
                           EXPECT_EQ(state().timerKey, "in-group:tools");
                           clock.advance(0.74);
                           EXPECT_EQ(stage->folderID(), std::nullopt);
                           // Completes the 0.75 that the pointer has to rest on a folder before it
                           // opens.
                           clock.advance(0.01);
                           ASSERT_EQ(stage->folderID(), tools());
                           // Before the second child, inside the folder.
                           const QPointF inside = cellOnStage(1).center() - QPointF(stage->contents()->metrics().side / 4, 0);
                           // The cells of the open folder can be measured only now, so this step
                           // is added to the path while the path is being followed. A quarter of a
                           // side before the centre of cell 1 means index 1.
                           path.path.append({inside, [&] {
                                                 EXPECT_EQ(*landing(), Landing::folder(tools(), 1));
                                                 EXPECT_EQ(state().timerKey, "");
                                                 const QList<Tile> shown{Tile::app(id(1)), Tile::app(id(40)),
                                                                         Tile::app(id(2)), Tile::app(id(3))};
                                                 EXPECT_EQ(state().preview, shown);
                                             }});
                       }}});
    // The drop stores the order that the preview showed, with App 40 between App 1 and App 2.
    EXPECT_EQ(grid().parent(id(40))->children, (QList<QString>{id(1), id(40), id(2), id(3)}));
    EXPECT_EQ(stage->folderID(), tools()) << "the folder it went into stays open";
    EXPECT_EQ(stage->contents()->pages()[0].size(), 4);
}

TEST_F(StageDrag, LeavingAnOpenFolderWaitsAndAReturnKeepsItOpen)
{
    startDragLayout();
    clickAt(tilePoint(tools()));
    clock.advance(0.3);
    // The folder must be open before the points below are computed, because cell 2 is meant as a
    // cell of the folder and not of the page.
    ASSERT_EQ(stage->folderID(), tools());
    const QPointF out(40, 40);
    const QPointF in = cellOnStage(2).center();
    dragTile(id(2), {{out, [&] {
                          EXPECT_EQ(state().timerKey, "out-group:tools");
                          // The landing is already on the page behind, although the folder is
                          // still open while the wait runs.
                          EXPECT_EQ(*landing(), Landing::slot(0, 0));
                          // Just short of the 0.17 after which the folder closes.
                          clock.advance(0.16);
                          EXPECT_EQ(stage->folderID(), tools());
                      }},
                     {in, [&] {
                          EXPECT_EQ(state().timerKey, "") << "back in time";
                          // Far longer than the wait, so coming back must have cancelled it and
                          // not just held it up.
                          clock.advance(0.5);
                          EXPECT_EQ(stage->folderID(), tools());
                      }},
                     {out, [&] {
                          clock.advance(0.17);
                          EXPECT_EQ(stage->folderID(), std::nullopt);
                          EXPECT_EQ(stage->activeBoard(), stage->board());
                          // Between App 46 and App 47, far from both icons.
                          path.path.append({cellOnStage(10).center() + QPointF(cellOnStage(10).width() * 0.45, 0), [&] {
                                                // A distance of 0.45 of a cell from the centre of
                                                // cell 10 is close to its far border, which gives
                                                // the next slot, 11.
                                                EXPECT_EQ(*landing(), Landing::slot(0, 11));
                                            }});
                      }}});
    // The slot and the final index agree here: the tile comes out of a folder, so it leaves no gap
    // on the page that would shift the others.
    EXPECT_EQ(grid().location(id(2)), (TilePlace{0, 11}));
    EXPECT_EQ(grid().parent(id(1))->children, (QList<QString>{id(1), id(3)}));
    EXPECT_EQ(stage->folderID(), std::nullopt);
}

TEST_F(StageDrag, ADragDuringASearchCanOnlyLeaveTheLauncher)
{
    startDragLayout();
    const Grid before = grid();
    type("App 4");
    // App 4 lies inside the games folder, yet the search shows it as a tile of its own that can be
    // dragged.
    ASSERT_TRUE(stage->board()->view(id(4)));
    struct Row {
        End end;
        Qt::DropAction outside;
        QStringList calls;
    };
    // Dropped on the launcher the drag does nothing; accepted outside as a copy it dismisses the
    // launcher. The layout and the query stay the same both times.
    const Row rows[] = {{End::drop, Qt::IgnoreAction, {}}, {End::outside, Qt::CopyAction, {"dismiss"}}};
    for (const Row& row : rows) {
        host.calls.clear();
        const Qt::DropAction taken = dragTile(id(4), {{cellOnStage(20).center(), [&] {
                                                            EXPECT_TRUE(state().searchOnly);
                                                            EXPECT_EQ(landing(), std::nullopt);
                                                            EXPECT_EQ(state().preview, std::nullopt);
                                                        }},
                                                       {trailingEdge(), [&] {
                                                            // Longer than the edge's wait of 0.48, so the edge
                                                            // does not turn pages during a search.
                                                            clock.advance(2);
                                                            EXPECT_EQ(stage->board()->page(), 0);
                                                        }}},
                                              row.end, row.outside);
        EXPECT_EQ(taken, row.outside);
        EXPECT_EQ(path.urls, QList<QUrl>{QUrl::fromLocalFile("/Applications/App 4.app")});
        // One answer for each of the two steps, and both refuse: the launcher offers no place to
        // drop while it searches.
        EXPECT_EQ(path.answers, (QList<Qt::DropAction>{Qt::IgnoreAction, Qt::IgnoreAction}));
        EXPECT_EQ(grid(), before);
        EXPECT_EQ(host.calls, row.calls);
        EXPECT_EQ(stage->query(), "App 4");
    }
    // A folder is not dragged during a search.
    stage->search()->reset(true);
    type("Tools");
    const int runs = path.runs;
    dragTile(tools(), {{cellOnStage(20).center()}});
    // The count of drags that ran is unchanged, so the press and move on the folder did not start
    // one.
    EXPECT_EQ(path.runs, runs);
    EXPECT_EQ(stage->drag(), nullptr);
}

TEST_F(StageDrag, ADropIsOneUndoStep)
{
    startDragLayout();
    const Grid before = grid();
    // The path visits several places and leaves the launcher before it comes back, to show that
    // the stops before the drop record nothing.
    dragTile(id(40), {{cellOnStage(20).center()}, {leadingEdge()}, {iconCentre(15) + QPointF(60, 0)}, {std::nullopt},
                      {iconCentre(25) + QPointF(60, 0)}});
    // The pointer ends past the centre of cell 25, which is slot 26; App 40 leaves index 5, so it
    // comes to rest at 25.
    EXPECT_EQ(grid().location(id(40)), (TilePlace{0, 25}));
    EXPECT_EQ(library->undoStack().size(), 1);
    library->undo();
    EXPECT_EQ(grid(), before);
}

TEST_F(StageDrag, ALayoutChangedMidDragRestoresInsteadOfCommitting)
{
    startDragLayout();
    const Grid before = grid();
    Grid changed;
    dragTile(id(40), {{iconCentre(25) + QPointF(60, 0), [&] {
                           // Changes the library directly, as something other than the drag would,
                           // while the drag still holds the layout it began with.
                           library->update([&](ArrangementState& layout) {
                               layout.grid = *layout.grid.moving(id(60), Landing::slot(1, 0), 35);
                           });
                           changed = grid();
                           stage->reload();
                           EXPECT_EQ(stage->board()->pages(), before.pages) << "the boards wait for the drop";
                       }}});
    // Makes sure that the change in the callback really happened; otherwise the checks below would
    // prove nothing.
    EXPECT_NE(changed, before);
    EXPECT_EQ(grid(), changed);
    EXPECT_EQ(library->undoStack().size(), 1) << "only the other change";
    // The reload that was held back during the drag takes effect once it is over.
    EXPECT_EQ(stage->board()->pages(), changed.pages);
    EXPECT_EQ(stage->board()->view(id(40))->alpha(), 1);
}

TEST_F(StageDrag, ADropOnAnotherApplicationDismissesTheLauncher)
{
    startDragLayout();
    const Grid before = grid();
    const Qt::DropAction taken = dragTile(id(40), {{cellOnStage(20).center()}, {std::nullopt}}, End::outside, Qt::CopyAction);
    EXPECT_EQ(taken, Qt::CopyAction);
    EXPECT_EQ(host.calls, QStringList{"dismiss"});
    EXPECT_EQ(grid(), before);

    // A launcher hidden mid-drag ends the drag's loop, and nothing follows.
    host.calls.clear();
    // The first drag dismissed the launcher, so it is shown again before the second one.
    stage->show(nullptr);
    int after = 0;
    dragTile(id(40), {{cellOnStage(20).center(), [&] { stage->disappear(); }}, {std::nullopt, [&] { ++after; }}},
             End::outside, Qt::CopyAction);
    // The step after the hiding is not reached, so neither is the acceptance outside, and the drag
    // ends with IgnoreAction.
    EXPECT_EQ(after, 0);
    EXPECT_EQ(path.ended, Qt::IgnoreAction);
    EXPECT_TRUE(host.calls.isEmpty());
    EXPECT_EQ(grid(), before);
}

TEST_F(StageDrag, ExternalURLsAreTheApplicationBundlesAmongFileURLs)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/Applications/One.app"), QUrl::fromLocalFile("/Applications/Notes.txt"),
                  QUrl::fromLocalFile("/Applications/Two.APP"), QUrl("file:///opt/Three.app/"),
                  QUrl("https://example.com/Four.app"), QUrl::fromLocalFile("/Applications/app"),
                  QUrl::fromLocalFile("/Applications/Five.application")});
    // The ending counts in any case and a closing slash is allowed, but the URL must be a local
    // file and the name must end in ".app" with its dot. Accepted URLs keep their order and their
    // exact form.
    EXPECT_EQ(Stage::externalURLs(data), (QList<QUrl>{QUrl::fromLocalFile("/Applications/One.app"),
                                                      QUrl::fromLocalFile("/Applications/Two.APP"),
                                                      QUrl("file:///opt/Three.app/")}));
    EXPECT_EQ(Stage::externalURLs(QMimeData()), QList<QUrl>());
}

// Drags that begin outside the launcher do not change the layout. An application bundle that may
// be copied is added to the custom sources; other content is refused.
TEST_F(StageDrag, ForeignDragsGiveBundlesAsSourcesAndNothingElse)
{
    startDragLayout();
    QTemporaryDir folder;
    ASSERT_TRUE(QDir().mkpath(folder.path() + "/Foreign.app/Contents/MacOS"));
    test::writeFile(folder.path() + "/Foreign.app/Contents/Info.plist",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
              "<key>CFBundleIdentifier</key><string>com.example.foreign</string>"
              "<key>CFBundleName</key><string>Foreign</string>"
              "<key>CFBundleExecutable</key><string>Foreign</string></dict></plist>\n");
    test::writeFile(folder.path() + "/Foreign.app/Contents/MacOS/Foreign", "#!/bin/sh\n");
    // Comes after the writing, because these permissions make the file executable and take away
    // the right to write to it.
    QFile::setPermissions(folder.path() + "/Foreign.app/Contents/MacOS/Foreign", QFile::ReadOwner | QFile::ExeOwner);
    const QUrl bundle = QUrl::fromLocalFile(folder.path() + "/Foreign.app");
    struct Row {
        const char* name;
        QList<QUrl> urls;
        bool tileType;
        Qt::DropActions actions;
        Qt::DropAction proposed;
        Qt::DropAction answer;
    };
    // The accepted row has to stay last. It adds the bundle to the settings, and a refused row
    // after it would find the bundle there and fail.
    const Row rows[] = {
        {"a text file", {QUrl::fromLocalFile(folder.path() + "/notes.txt")}, false, Qt::CopyAction, Qt::CopyAction, Qt::IgnoreAction},
        {"the tile type, from elsewhere", {}, true, Qt::CopyAction | Qt::MoveAction, Qt::MoveAction, Qt::IgnoreAction},
        {"a bundle offered as a move only", {bundle}, false, Qt::MoveAction, Qt::MoveAction, Qt::IgnoreAction},
        {"a bundle proposed as a move", {bundle}, false, Qt::CopyAction | Qt::MoveAction, Qt::MoveAction, Qt::CopyAction},
    };
    const Grid before = grid();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QMimeData data;
        data.setUrls(row.urls);
        if (row.tileType)
            data.setData(DragState::type(), id(40).toUtf8());
        const QPointF at = cellOnStage(20).center();
        const QWidget* target = stage->viewport();
        // Entering, moving and dropping must get the same answer. A bundle is answered with a copy
        // even if a move was proposed, and refused if a move is all that is offered.
        for (const QEvent::Type type : {QEvent::DragEnter, QEvent::DragMove, QEvent::Drop})
            EXPECT_EQ(test::sendDrag(const_cast<QWidget*>(target), type, at, data, row.actions, row.proposed), row.answer);
        EXPECT_EQ(grid(), before);
        EXPECT_EQ(library->file().settings.customSources.contains(bundle), row.answer != Qt::IgnoreAction);
    }
}

}
