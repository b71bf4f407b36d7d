// Tile drags on the stage, and the tile services that reveal and move a tile for its menu.
#include "DragTesting.h"

#include "support/QtPrinting.h"
#include "view/Board.h"
#include "view/QueryBar.h"

#include <QTest>

using namespace tessera;

namespace {

class StageDrag : public test::DragStageTest {};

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
        stage->pageTo(2, Stage::Input::pointer);
        type("App");
        ASSERT_TRUE(stage->isSearching());
        stage->locate(id(row.app), row.expand);
        EXPECT_EQ(stage->query(), "");
        EXPECT_EQ(stage->lastPage(), row.page);
        EXPECT_EQ(stage->board()->page(), row.page);
        EXPECT_EQ(stage->board()->pages(), grid().pages) << "the layout shows, not the search";
        EXPECT_EQ(stage->folderID(), row.folder);
        if (row.folder) {
            EXPECT_EQ(stage->board()->activeID(), games());
            EXPECT_EQ(stage->contents()->page(), row.folderPage);
            EXPECT_EQ(stage->contents()->activeID(), row.selected);
        } else {
            EXPECT_EQ(stage->board()->activeID(), row.selected);
        }
        stage->closeFolder(Board::Pace::immediate);
    }
    // An open folder closes first.
    stage->openFolder(grid().pages[0][0], Stage::Input::pointer, Stage::Rename::none);
    stage->locate(id(80), Stage::Expand::none);
    EXPECT_EQ(stage->folderID(), std::nullopt);
    EXPECT_EQ(stage->board()->activeID(), id(80));
}

TEST_F(StageDrag, LocateOfAnUnknownIdChangesNothing)
{
    startDragLayout();
    type("App 1");
    stage->locate("com.example.none", Stage::Expand::folder);
    EXPECT_EQ(stage->query(), "App 1");
}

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
        stage->openFolder(grid().pages[0][0], Stage::Input::pointer, Stage::Rename::none);
        type("App");
        stage->move(row.id, row.landing);
        const std::optional<Grid> expected = before.moving(row.id, row.landing, 35);
        ASSERT_TRUE(expected);
        EXPECT_EQ(grid(), *expected);
        ASSERT_EQ(library->undoStack().size(), 1);
        EXPECT_EQ(library->undoStack().last().grid, before);
        EXPECT_EQ(stage->query(), "");
        EXPECT_EQ(stage->folderID(), std::nullopt);
        EXPECT_EQ(stage->board()->page(), row.page);
        EXPECT_EQ(stage->board()->pages(), grid().pages);
        EXPECT_EQ(stage->board()->activeID(), row.selected);
        library->undo();
        ASSERT_EQ(grid(), before) << "one step undoes it";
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
        stage->move(tools(), landing);
        EXPECT_EQ(grid(), before);
        EXPECT_EQ(library->undoStack().size(), 0);
        EXPECT_EQ(stage->query(), "App");
    }
    stage->move("com.example.none", Landing::slot(0, 0));
    EXPECT_EQ(stage->query(), "App");
}

}
