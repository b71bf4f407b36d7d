// Folders on the stage: opening over the page with the glass growing out of its tile, closing,
// overlapping transitions, the folder board, and renaming through the title field.
#include "StageTesting.h"

#include "support/QtPrinting.h"
#include "view/Board.h"
#include "view/Dots.h"
#include "view/FolderNameField.h"
#include "view/Glass.h"
#include "view/QueryBar.h"
#include "view/SolidView.h"
#include "view/TileView.h"

#include <QGraphicsScene>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>

using namespace tessera;

namespace {

// Drives a stage holding a three-page layout through opening, closing and renaming folders, and
// checks both what the stage reports and what the library has stored. Each test begins with
// startFolders(), which builds the library, makes the stage and shows it in an active window. From
// there clicks, keys or direct calls change the state, and clock.advance() moves the animations
// on, so a check made before an advance sees the very start of a transition. One glass, shade and
// title serve whichever folder is open, which is why overlapping transitions get a test of their
// own. A rename lives in the title field until it is committed, and only then reaches the library.
class StageFolders : public test::LayoutStageTest {
protected:
    // Page 0: "Tools" (App 1 to 3), "Games" (App 4 to 38), App 39 to 71; page 1: App 72 to 80, and
    // "Far" (App 81 to 82) on page 2, where no views are made while page 0 shows.
    void startFolders()
    {
        // The list counts from 0 and the ids from 1: apps[0] is id(1), so mid(38, 33) below is App
        // 39 to 71 and mid(71, 9) is App 72 to 80.
        const QList<Tile> apps = addApps(90);
        QList<Tile> first{tools({apps[0].id, apps[1].id, apps[2].id}), games()};
        for (int i = 4; i <= 38; ++i)
            first[1].children.append(id(i));
        // Two folders and 33 applications make 35 tiles on page 0.
        first += apps.mid(38, 33);
        const Tile far{"group:far", QString("Far"), std::nullopt, {id(81), id(82)}};
        start(fileWith({first, apps.mid(71, 9), {far}}));
        makeStage();
        stage->activateWindow();
        // Qt gives keyboard focus only inside the active window, so the focus and key checks of
        // the tests depend on this wait. ASSERT_ returns from the function it stands in, which
        // therefore has to return void.
        ASSERT_TRUE(QTest::qWaitForWindowActive(stage.get()));
        stage->setFocus();
        stage->show(nullptr);
    }

    // The children are left empty here; startFolders() appends App 4 to 38, which makes 35.
    static Tile games() { return Tile{"group:games", QString("Games"), std::nullopt, {}}; }
    // Reads the library and not the stage, so it shows what was really stored. It looks at the
    // tiles lying directly on the pages, not at the children of folders, and returns a copy. A
    // dissolved folder gives nullopt, so callers that dereference the result need the folder to
    // exist.
    std::optional<Tile> layoutTile(const QString& tileID) const
    {
        for (const QList<Tile>& page : library->file().layout.grid.pages)
            for (const Tile& tile : page)
                if (tile.id == tileID)
                    return tile;
        return std::nullopt;
    }
    // The views that must appear and disappear together with a folder. The page dots are left out,
    // since they also depend on the number of pages.
    QList<Flipped*> panel() const { return {stage->shade(), stage->folderGlass(), stage->folderTitleView()}; }
    // Sends the text as one input-method commit, which replaces the selection or else goes in at
    // the caret. After a rename has started with the whole title selected, it therefore replaces
    // the title.
    void typeTitle(const QString& text)
    {
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QCoreApplication::sendEvent(stage->folderTitle(), &commit);
    }
    // With no focus item in the scene, no field takes the keys and they are left to the stage.
    bool stageHasKeys() const { return stage->scene()->focusItem() == nullptr; }
};

TEST_F(StageFolders, AFolderGrowsOutOfItsTileOverTheDimmedPage)
{
    startFolders();
    const TileView* tile = stage->board()->view("group:tools");
    // Mapped to stage coordinates, because it is compared with the glass's frame further down.
    const QPointF tileCentre = inStage(tile, tile->bounds().center());
    clickAt(tilePoint("group:tools"));
    ASSERT_EQ(stage->folderID(), "group:tools");
    EXPECT_EQ(stage->folderPage(), 0);
    EXPECT_EQ(stage->folderTitle()->text(), "Tools");
    EXPECT_EQ(stage->contents()->pages(), (QList<QList<Tile>>{{Tile::app(id(1)), Tile::app(id(2)), Tile::app(id(3))}}));
    EXPECT_EQ(stage->contents()->activeID(), std::nullopt);
    EXPECT_TRUE(stageHasKeys()) << "the stage takes the keys: typing closes the folder";
    // alpha() is the value a fade is heading for and is set at once; presentation() is what shows
    // at the clock's present moment. Right after the click they have to differ: 1 against 0.
    for (const Flipped* view : panel()) {
        EXPECT_FALSE(view->isHidden());
        EXPECT_EQ(view->alpha(), 1);
        EXPECT_EQ(view->presentation().opacity, 0);
    }
    EXPECT_EQ(stage->main()->alpha(), 0);
    const Animation* zoom = stage->folderGlass()->animation("zoom");
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(zoom->duration, 0.28);
    // The glass starts 42 % of the way from its own centre to the tile's. For a tile 500 points to
    // the left and 100 above, the offset is (-210, -42).
    const QPointF offset = (tileCentre - stage->folderGlass()->frame().center()) * 0.42;
    EXPECT_EQ(std::get<LayerTransform>(zoom->values.front()), (LayerTransform{offset, 0.66, 0}));
    EXPECT_EQ(std::get<LayerTransform>(zoom->values.back()), LayerTransform::identity());
    const Animation* title = stage->folderTitleView()->animation("zoom");
    ASSERT_NE(title, nullptr);
    // The title only grows in place, without the glass's offset towards the tile.
    EXPECT_EQ(std::get<LayerTransform>(title->values.front()), LayerTransform::scaled(0.92));
    clock.advance(0.1);
    EXPECT_GT(stage->folderGlass()->presentation().opacity, 0.5);
    // 0.3 s in all, just past the zoom's 0.28 s.
    clock.advance(0.2);
    EXPECT_FALSE(stage->folderGlass()->hasAnimations());
    EXPECT_EQ(stage->main()->presentation().opacity, 0);
    EXPECT_EQ(stage->folderGlass()->presentation().opacity, 1);
    EXPECT_FALSE(stage->folderDots()->isHidden() && stage->contents()->pages().size() > 1);
}

TEST_F(StageFolders, AFolderOpenedFromTheKeyboardSelectsItsFirstChildAndClosingSelectsIt)
{
    startFolders();
    stage->board()->setActiveID("group:games");
    EXPECT_TRUE(intercept(Qt::Key_Return));
    ASSERT_EQ(stage->folderID(), "group:games");
    EXPECT_EQ(stage->contents()->activeID(), id(4));
    // 35 children in pages of 7 × 4.
    EXPECT_EQ(stage->contents()->pages().size(), 2);
    // 28 children fill the first page and the other 7 go on the second.
    EXPECT_EQ(stage->folderDots()->count(), 2);
    stage->pageTo(1, Stage::Input::keyboard);
    EXPECT_EQ(stage->folderPage(), 1);
    EXPECT_EQ(stage->board()->page(), 0) << "the pages turn on the folder's board";
    stage->closeFolder(Board::Pace::animated);
    // The folder is gone from the stage's state at once, while its views are still fading out
    // below.
    EXPECT_FALSE(stage->folderID());
    EXPECT_EQ(stage->folderPage(), 0);
    EXPECT_EQ(stage->board()->activeID(), "group:games");
    EXPECT_TRUE(stage->search()->hasFieldEditor());
    for (const Flipped* view : panel())
        EXPECT_FALSE(view->isHidden()) << "it fades first";
    EXPECT_TRUE(stage->folderGlass()->hasAnimation("zoom"));
    // Closing shrinks the glass in place to 0.88; it does not travel back to the tile.
    EXPECT_EQ(std::get<LayerTransform>(stage->folderGlass()->animation("zoom")->values.back()), LayerTransform::scaled(0.88));
    clock.advance(0.2);
    for (const Flipped* view : panel())
        EXPECT_TRUE(view->isHidden());
    EXPECT_EQ(stage->main()->alpha(), 1);
    // After a mouse open and close nothing is selected.
    stage->board()->setActiveID(std::nullopt);
    clickAt(tilePoint("group:tools"));
    // No time has passed since the click, so this close also interrupts the opening at its first
    // moment.
    stage->closeFolder(Board::Pace::animated);
    EXPECT_EQ(stage->board()->activeID(), std::nullopt);
}

TEST_F(StageFolders, AFolderOpenedWhileAnotherClosesStaysOpen)
{
    startFolders();
    clickAt(tilePoint("group:tools"));
    clock.advance(0.3);
    stage->closeFolder(Board::Pace::animated);
    // Part way through the close, before its finish hides the panel's views.
    clock.advance(0.08);
    clickAt(tilePoint("group:games"));
    EXPECT_EQ(stage->folderID(), "group:games");
    // Past the first close's end: its late finish hides nothing.
    clock.advance(0.3);
    // Both folders use these same views, so a finish left over from closing "Tools" would hide
    // "Games".
    for (const Flipped* view : panel()) {
        EXPECT_FALSE(view->isHidden());
        EXPECT_EQ(view->presentation().opacity, 1);
    }
    EXPECT_EQ(stage->main()->presentation().opacity, 0);
    EXPECT_EQ(stage->folderTitle()->text(), "Games");
}

TEST_F(StageFolders, WithMotionOffTheGlassDoesNotZoomAndTheFadesAreDoneAtOnce)
{
    for (const test::MotionOff& off : test::kMotionOff) {
        SCOPED_TRACE(off.name);
        startFolders();
        off.apply();
        clickAt(tilePoint("group:tools"));
        EXPECT_FALSE(stage->folderGlass()->hasAnimation("zoom"));
        EXPECT_FALSE(stage->folderTitleView()->hasAnimation("zoom"));
        // No time passes: the fades must be complete at the moment of the click.
        clock.advance(0);
        EXPECT_EQ(stage->folderGlass()->presentation().opacity, 1);
        EXPECT_EQ(stage->main()->presentation().opacity, 0);
        stage->closeFolder(Board::Pace::animated);
        // Hidden without any advance, although the close was asked to be animated.
        for (const Flipped* view : panel())
            EXPECT_TRUE(view->isHidden());
        EXPECT_EQ(stage->main()->presentation().opacity, 1);
        // The next turn builds everything again in the same fixture, so the stage, the library and
        // the catalog are emptied here, the stage first because it works on the library.
        stage.reset();
        library.reset();
        catalog.clear();
        // These settings live outside the fixture and would carry over into the next turn and into
        // later tests. Both are put back, whichever of them this turn changed.
        Motion::setAllowed(true);
        System::overrideReduceMotion(false);
    }
}

TEST_F(StageFolders, AFolderWithoutAViewOpensCentred)
{
    startFolders();
    // The precondition of the test: the folder lies on page 2, which has no views, so there is no
    // tile to grow from.
    ASSERT_EQ(stage->board()->view("group:far"), nullptr);
    stage->openFolder(library->file().layout.grid.pages.at(2).first(), Stage::Input::pointer, Stage::Rename::none);
    const Animation* zoom = stage->folderGlass()->animation("zoom");
    ASSERT_NE(zoom, nullptr);
    // The same 0.66 as when growing from a tile, but with no offset.
    EXPECT_EQ(std::get<LayerTransform>(zoom->values.front()), LayerTransform::scaled(0.66));
}

TEST_F(StageFolders, ADissolvedFolderClosesOnTheNextReload)
{
    startFolders();
    clickAt(tilePoint("group:tools"));
    clock.advance(0.3);
    // The folder disappears from the library while the stage still has it open; reload() has to
    // notice that its tile is gone.
    library->update([](ArrangementState& layout) { layout.grid.dissolve("group:tools", layout.size.capacity()); });
    ASSERT_FALSE(layoutTile("group:tools"));
    stage->reload();
    EXPECT_FALSE(stage->folderID());
    for (const Flipped* view : panel())
        EXPECT_TRUE(view->isHidden()) << "without animation";
    EXPECT_EQ(stage->main()->alpha(), 1);
    EXPECT_FALSE(stage->main()->hasAnimations());
}

TEST_F(StageFolders, AClickOnTheTitleRenamesWithTheWholeTitleSelected)
{
    startFolders();
    clickAt(tilePoint("group:tools"));
    clock.advance(0.3);
    const QPointF title = stage->folderTitleView()->frame().center();
    // Confirms that the point belongs to the title before clicking there.
    EXPECT_EQ(stage->route(title), Stage::Route::folderTitle);
    clickAt(title);
    EXPECT_TRUE(stage->renaming());
    EXPECT_TRUE(stage->folderTitle()->hasFocus());
    EXPECT_EQ(stage->folderTitle()->selectedText(), "Tools");
    // A second click while editing places the caret.
    clickAt(title + QPointF(30, 0));
    EXPECT_TRUE(stage->renaming());
    EXPECT_EQ(stage->folderTitle()->selectedText(), "");
    // The second click dropped the selection, so without this the new text would go in at the
    // caret instead of replacing the title.
    stage->folderTitle()->selectAll();
    // The spaces at both ends are trimmed on commit and the one inside stays, in the library and
    // in the field alike.
    typeTitle("  Tool Box ");
    key(Qt::Key_Return);
    EXPECT_FALSE(stage->renaming());
    EXPECT_TRUE(stageHasKeys());
    EXPECT_EQ(layoutTile("group:tools")->title, "Tool Box");
    EXPECT_EQ(stage->folderTitle()->text(), "Tool Box");
    // The whole rename is one undo step, however much was typed.
    EXPECT_EQ(library->undoStack().size(), 1);
    EXPECT_TRUE(stage->folderID()) << "the folder stays open";
}

TEST_F(StageFolders, RenamingToTheSameTextStoresNothing)
{
    startFolders();
    stage->openFolder(*layoutTile("group:tools"), Stage::Input::pointer, Stage::Rename::start);
    EXPECT_TRUE(stage->renaming());
    // The keypad's Enter is a different key from Return and must commit as well.
    key(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_FALSE(stage->renaming());
    // An unchanged title must not leave an undo step that would undo nothing.
    EXPECT_TRUE(library->undoStack().isEmpty());
    // An empty name keeps the old one.
    stage->openFolder(*layoutTile("group:tools"), Stage::Input::pointer, Stage::Rename::start);
    stage->folderTitle()->clear();
    stage->finishRename(Stage::RenameEnd::commit);
    EXPECT_EQ(layoutTile("group:tools")->title, "Tools");
    EXPECT_EQ(stage->folderTitle()->text(), "Tools");
}

TEST_F(StageFolders, ALongTitleIsCutToEightyCharactersWithoutSplittingOne)
{
    startFolders();
    stage->openFolder(*layoutTile("group:tools"), Stage::Input::pointer, Stage::Rename::start);
    // 79 letters, a family of four (seven code points, one character) across the 80th place, 20 more.
    const QString family = QString::fromUtf8("\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7\xE2\x80\x8D\xF0\x9F\x91\xA6");
    // 100 characters, but 110 UTF-16 units: the family alone takes 11, four surrogate pairs and
    // three joiners. Cutting at 80 units would leave half a surrogate pair at the end.
    const QString name = QString(79, 'a') + family + QString(20, 'b');
    typeTitle(name);
    // Nothing is cut while typing; the limit applies on commit.
    EXPECT_EQ(stage->folderTitle()->text(), name);
    key(Qt::Key_Return);
    // 79 letters and the whole family are 80 characters, or 90 units, so the limit counts what a
    // reader sees as one character.
    EXPECT_EQ(layoutTile("group:tools")->title, QString(79, 'a') + family);
    EXPECT_EQ(stage->folderTitle()->text(), QString(79, 'a') + family);
}

TEST_F(StageFolders, EscapeRestoresTheTitleAndASecondClosesTheFolder)
{
    startFolders();
    stage->openFolder(*layoutTile("group:games"), Stage::Input::pointer, Stage::Rename::start);
    typeTitle("Play");
    key(Qt::Key_Escape);
    EXPECT_FALSE(stage->renaming());
    EXPECT_EQ(stage->folderTitle()->text(), "Games");
    // The typed text never got to the library, so cancelling only has to put the field's text
    // back.
    EXPECT_EQ(layoutTile("group:games")->title, "Games");
    EXPECT_TRUE(stage->folderID());
    key(Qt::Key_Escape);
    EXPECT_FALSE(stage->folderID());
}

TEST_F(StageFolders, EditingEndsWhereverTheFocusGoes)
{
    startFolders();
    stage->openFolder(*layoutTile("group:games"), Stage::Input::pointer, Stage::Rename::none);
    // The field's first edit begins the rename, however it got the focus.
    stage->folderTitle()->setFocus();
    stage->folderTitleView()->childItems().first()->setFocus();
    // Focus alone starts no rename, though both the field and the item in the title view were
    // given it.
    ASSERT_FALSE(stage->renaming());
    QTest::keyClicks(stage->folderTitle(), "s");
    EXPECT_TRUE(stage->renaming());
    // A click on the stage only ends the rename, committing it.
    clickAt(leftSpace());
    EXPECT_FALSE(stage->renaming());
    EXPECT_TRUE(stage->folderID());
    // Nothing was selected when the rename began by typing, so the "s" was added to "Games"
    // instead of replacing it.
    EXPECT_EQ(layoutTile("group:games")->title, "Gamess");
    // The focus going to the search commits too.
    stage->openFolder(*layoutTile("group:games"), Stage::Input::pointer, Stage::Rename::start);
    typeTitle("Fun");
    stage->search()->focusField();
    EXPECT_FALSE(stage->renaming());
    EXPECT_EQ(layoutTile("group:games")->title, "Fun");
    // Closing the folder commits a rename under way.
    stage->openFolder(*layoutTile("group:games"), Stage::Input::pointer, Stage::Rename::start);
    typeTitle("Play");
    stage->closeFolder(Board::Pace::animated);
    EXPECT_EQ(layoutTile("group:games")->title, "Play");
    EXPECT_FALSE(stage->renaming());
}

TEST_F(StageFolders, ARenameOfAVanishedFolderEndsAndGivesTheKeysBack)
{
    startFolders();
    stage->openFolder(*layoutTile("group:tools"), Stage::Input::pointer, Stage::Rename::start);
    typeTitle("Gone");
    library->update([](ArrangementState& layout) { layout.grid.dissolve("group:tools", layout.size.capacity()); });
    // There is no tile left to store the title in, but the commit must still end the rename and
    // give up the focus. Otherwise the next click would only end the rename.
    stage->finishRename(Stage::RenameEnd::commit);
    EXPECT_FALSE(stage->renaming());
    EXPECT_TRUE(stageHasKeys());
    // So a click is a click again: outside the glass it closes the folder.
    clickAt({5, 5});
    EXPECT_FALSE(stage->folderID());
}

TEST_F(StageFolders, TheTitleIsCutAtItsTailWhileNotEdited)
{
    startFolders();
    stage->openFolder(*layoutTile("group:tools"), Stage::Input::pointer, Stage::Rename::none);
    FolderNameField* field = stage->folderTitle();
    // Far wider than the 400 points the field gets below, so the title has to be cut.
    field->setText(QString(120, 'W'));
    field->resize(400, 42);
    const QImage cut = field->grab().toImage();
    // The right end shows an ellipsis, not letters to the edge.
    const auto inked = [](const QImage& image, int x) {
        // A column counts as inked when one of its pixels is more than half opaque, so faint
        // smoothing at a letter's edge is ignored. This relies on the field's background being
        // transparent.
        for (int y = 0; y < image.height(); ++y)
            if (qAlpha(image.pixel(x, y)) > 128)
                return true;
        return false;
    };
    // Measured in the picture's own pixels. For a picture 400 wide, the loop looks at columns 396
    // to 399.
    const int last = cut.width() - 1;
    bool edge = false;
    for (int x = last - 3; x <= last; ++x)
        edge = edge || inked(cut, x);
    EXPECT_FALSE(edge);
    // Guards the check above, which an empty picture would pass too: near the left there must be
    // letters.
    EXPECT_TRUE(inked(cut, 20));
}

}
