/*
 * Drives a real Stage through its window, its library and a clock that the tests move by hand, and
 * checks what the stage then shows, remembers and tells its host. A test first starts a library,
 * then makes the stage on it, and then calls show; until that call the board is empty. Timers and
 * animations follow the hand-moved clock, so moments can be checked to the millisecond, while
 * backdrop renders are waited for in real time. Tests that go through several libraries in one
 * body drop the stage before its library and empty the catalogue before the next start.
 */
#include "StageTesting.h"

#include "model/Preferences.h"
#include "support/Photo.h"
#include "support/QtPrinting.h"
#include "support/TestEnvironment.h"
#include "view/Board.h"
#include "view/Dots.h"
#include "view/FolderNameField.h"
#include "view/Glass.h"
#include "view/GlyphButton.h"
#include "view/PassiveLabel.h"
#include "view/QueryBar.h"
#include "view/SolidView.h"
#include "view/TileView.h"

#include <QAccessible>
#include <QDateTime>
#include <QGraphicsProxyWidget>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimeZone>

#include <cstdlib>
#include <ctime>

using namespace tessera;

namespace {

// Common ground for most of the tests below and the base of the live icon tests. startWithPages
// has to run before makeStage, and the tests call show themselves because some look at the stage
// before it.
class StageCases : public test::StageTest {
protected:
    // Four pages of applications, the library remembering page `page`.
    void startWithPages(qint64 page = 0, Preferences settings = {})
    {
        // A page holds 35 tiles, so 130 applications fill three pages and leave 25 for the fourth.
        // Page numbers count from 0, so the last page is 3.
        tiles = addApps(130);
        LibraryFile file = fileWith(pages(tiles));
        // Set after the caller's settings are passed in, so that the texts compared through text()
        // are English whatever a test hands over.
        settings.language = Language::english;
        file.settings = settings;
        file.page = page;
        start(file);
    }

    // The keys go straight to the editor widget, so typing does not depend on which widget has the
    // focus.
    void type(const QString& text) { QTest::keyClicks(stage->search()->editor(), text); }
    void clearSearch() { stage->search()->clear()->invokeAction(); }

    QString text(Message message) const { return Language(Language::english)(message); }

    QList<Tile> tiles;
};

TEST_F(StageCases, ChromeAtCreation)
{
    // Looks at the stage between its making and its first show, when the board must still be
    // empty.
    startWithPages();
    makeStage();
    EXPECT_FALSE(stage->live());
    // The type has to be spelled out: the pointers are of different classes, and a plain braced
    // list could not settle on one element type.
    for (const Flipped* view : std::initializer_list<const Flipped*>{stage->shade(), stage->folderGlass(),
                                                                     stage->folderTitleView(), stage->toast(), stage->message()})
        EXPECT_TRUE(view->isHidden());
    EXPECT_EQ(stage->settingsGlass()->style(), Glass::Style::clear);
    EXPECT_EQ(stage->settingsGlass()->cornerRadius(), 18);
    EXPECT_EQ(stage->folderGlass()->style(), Glass::Style::regular);
    EXPECT_EQ(stage->toast()->style(), Glass::Style::regular);
    EXPECT_EQ(stage->toast()->cornerRadius(), 18);
    EXPECT_EQ(stage->shade()->color(), QColor::fromRgbF(0, 0, 0, 0.17f));
    EXPECT_EQ(stage->message()->elideMode(), Qt::ElideMiddle);
    EXPECT_EQ(stage->folderTitle()->alignment(), Qt::AlignCenter);
    EXPECT_FALSE(stage->folderTitle()->hasFrame());
    EXPECT_EQ(stage->folderTitle()->font().pixelSize(), 30);
    EXPECT_EQ(stage->focusPolicy(), Qt::StrongFocus);
    EXPECT_TRUE(stage->viewport()->hasMouseTracking());
    // The size makeStage gives a stage when a test names none; frames in the tests below are
    // worked out from 1920 × 1080.
    EXPECT_EQ(stage->scene()->sceneRect(), QRectF(0, 0, 1920, 1080));
    // The view tree, back to front: the backdrop first in the scene.
    const QList<QGraphicsItem*> top = stage->backdrop()->parentItem()->childItems();
    // An assertion that stops the test, since the lines after it index into the list.
    ASSERT_EQ(top.size(), 6);
    EXPECT_EQ(top[0], stage->backdrop());
    EXPECT_EQ(top[1], stage->main());
    EXPECT_EQ(top[2], stage->shade());
    EXPECT_EQ(top[3], stage->folderGlass());
    EXPECT_EQ(top[4], stage->folderTitleView());
    EXPECT_EQ(top[5], stage->toast());
    EXPECT_EQ(stage->backdrop()->frame(), QRectF(0, 0, 1920, 1080));
    // Nothing is filled before a presentation.
    EXPECT_TRUE(stage->board()->pages().isEmpty());
}

TEST_F(StageCases, TheWindowIsBlackOnlyWhereTheBackdropIsNot)
{
    startWithPages();
    makeStage({800, 600});
    stage->show(nullptr);
    // A corner that nothing but the backdrop covers, as the window paints it.
    const auto corner = [&] { return stage->viewport()->grab().toImage().pixelColor(1, 598); };
    // Taken first as the reference for both later comparisons. It must not be black itself, or
    // hiding the backdrop would change nothing that the test could see.
    const QColor backdrop = corner();
    EXPECT_NE(backdrop, QColor(Qt::black));
    stage->backdrop()->setHidden(true);
    EXPECT_EQ(corner(), QColor(Qt::black));
    // Half seen, it lies over the black.
    stage->backdrop()->setHidden(false);
    stage->backdrop()->setAlpha(0.5);
    const QColor half = corner();
    // At alpha 0.5 over black each channel drops to about half: a backdrop of 100, 120, 140 sums
    // to 360 and comes out near 180. The comparison is only "less", so it needs no exact colour.
    EXPECT_LT(half.red() + half.green() + half.blue(), backdrop.red() + backdrop.green() + backdrop.blue());
    EXPECT_NE(half, QColor(Qt::black));
}

TEST_F(StageCases, ShowFillsTheRememberedPageAndFocusesTheSearch)
{
    // Page 2 is the third of four, neither the first nor the last, so a stage that fell back to
    // either end would fail.
    startWithPages(2);
    makeStage();
    stage->show(nullptr);
    EXPECT_TRUE(stage->live());
    EXPECT_EQ(stage->board()->pages().size(), 4);
    EXPECT_EQ(stage->board()->page(), 2);
    EXPECT_EQ(stage->lastPage(), 2);
    EXPECT_TRUE(stage->search()->hasFieldEditor());
    EXPECT_TRUE(stage->message()->isHidden());
    EXPECT_EQ(stage->dots()->count(), 4);
    EXPECT_EQ(stage->dots()->page(), 2);
    EXPECT_EQ(stage->gear()->toolTip(), "Settings  Ctrl+,");
    EXPECT_EQ(stage->gear()->accessibilityLabel, "Settings");
    EXPECT_EQ(stage->folderTitle()->accessibleName(), text(Message::folderName));
}

// On the clock of this test the first notice comes at 0 s and the second at 1 s. The first one's
// time is up at 2 s and must leave the toast alone; the second one's is up at 3 s, and by 3.2 s
// the fade is over.
TEST_F(StageCases, TwoNoticesOneSecondApart)
{
    startWithPages();
    makeStage();
    stage->show(nullptr);
    stage->notice("First");
    EXPECT_FALSE(stage->toast()->isHidden());
    EXPECT_TRUE(stage->toast()->hasAnimation("zoom"));
    const Animation* zoom = stage->toast()->animation("zoom");
    // Stops the test before the pointer is used when there is no such animation.
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(zoom->duration, 0.28);
    // std::get throws if the value is not a transform, so this line also fixes the kind of
    // animation: a scale that starts at 0.93.
    EXPECT_EQ(std::get<LayerTransform>(zoom->values.front()), LayerTransform::scaled(0.93));
    clock.advance(1.0);
    stage->notice("Second");
    EXPECT_EQ(stage->noticeLabel()->text(), "Second");
    EXPECT_EQ(stage->noticeID(), 2);
    // The first notice's 2 s pass: nothing happens.
    clock.advance(1.0);
    EXPECT_EQ(stage->toast()->alpha(), 1);
    EXPECT_FALSE(stage->toast()->isHidden());
    // Now at 2.99 s, just short of the second notice's end, and the toast is still fully opaque on
    // screen.
    clock.advance(0.99);
    EXPECT_EQ(stage->toast()->presentation().opacity, 1);
    // 2 s after the second, it fades over 0.2 s and then hides.
    clock.advance(0.02);
    // alpha() is the value set on the view and is 0 as soon as the fade begins; presentation() is
    // what is seen while the animation runs. Hiding has to wait for the latter, or the fade would
    // be cut off.
    EXPECT_EQ(stage->toast()->alpha(), 0);
    EXPECT_GT(stage->toast()->presentation().opacity, 0.3);
    EXPECT_FALSE(stage->toast()->isHidden());
    clock.advance(0.1);
    // At 3.11 s, a little over half of the fade has passed. A linear fade would still be at about
    // 0.45, so staying under 0.3 asks for one that drops quickly at first.
    EXPECT_LT(stage->toast()->presentation().opacity, 0.3);
    EXPECT_FALSE(stage->toast()->isHidden());
    clock.advance(0.11);
    EXPECT_TRUE(stage->toast()->isHidden());
}

// The override is set after show and before the notice, so it is the notice itself that has to ask
// whether motion is reduced.
TEST_F(StageCases, NoticeWithMotionOffHasNoZoomAndHidesAtOnceAfterItsTime)
{
    startWithPages();
    makeStage();
    stage->show(nullptr);
    System::overrideReduceMotion(true);
    stage->notice("Moved to the Trash");
    EXPECT_FALSE(stage->toast()->hasAnimations());
    clock.advance(2.0);
    // A step of no length gives work that falls due at this very moment its turn. The toast must
    // be hidden with exactly 2 s on the clock, without the 0.2 s of a fade.
    clock.advance(0);
    EXPECT_TRUE(stage->toast()->isHidden());
}

TEST_F(StageCases, TheToastFollowsItsTextAndNotItsOwnLastFrame)
{
    startWithPages();
    makeStage();
    stage->show(nullptr);
    // The markup characters must stay as they are: a label that took the text for rich text would
    // lose the tags and measure a different width.
    stage->notice("<b>A notice</b> & more");
    EXPECT_EQ(stage->noticeLabel()->text(), "<b>A notice</b> & more");
    stage->layoutNow();
    const QRectF first = stage->toast()->frame();
    const double text = stage->noticeLabel()->fittingSize().width();
    EXPECT_NEAR(first.width(), text + 36, 1e-9);
    EXPECT_NEAR(first.center().x(), 960, 1e-9);
    EXPECT_EQ(first.y(), 1080 - 57);
    // Laid out again (a reload, a resize), it keeps its width.
    for (int i = 0; i < 3; ++i) {
        // The label's frame is 12 wider than its text. If the toast were measured from that frame,
        // it would grow with each pass: a text of 200 gives 236, then 212 + 36 = 248, then 260.
        // Three passes make such a drift plain.
        stage->setNeedsLayout();
        stage->layoutNow();
    }
    EXPECT_EQ(stage->toast()->frame(), first);
}

// Follows two page numbers that must not be mixed up: the page the board shows, which typing sends
// to 0, and lastPage, which stays at 3 so that clearing the search can go back to it.
TEST_F(StageCases, TypingOnPage3ShowsResultsFromPage0AndClearingReturns)
{
    startWithPages(3);
    makeStage();
    stage->show(nullptr);
    ASSERT_EQ(stage->board()->page(), 3);
    type("A");
    ASSERT_TRUE(stage->isSearching());
    EXPECT_EQ(stage->board()->page(), 0);
    const QList<Tile> results = stage->board()->current();
    // The first result is selected without any key press, which is why the list must not be empty
    // before first() is called.
    ASSERT_FALSE(results.isEmpty());
    EXPECT_EQ(stage->board()->activeID(), results.first().id);
    EXPECT_EQ(stage->board()->query(), "A");
    EXPECT_EQ(stage->lastPage(), 3) << "results do not move the page to come back to";
    // More letters keep the results' page.
    stage->board()->turn(1, std::nullopt, Board::Pace::immediate);
    // The board was just turned to page 1, so the 0 expected after these letters is not simply
    // left over from the first search.
    type("pp 1");
    EXPECT_EQ(stage->board()->page(), 0);
    clearSearch();
    EXPECT_FALSE(stage->isSearching());
    EXPECT_EQ(stage->board()->page(), 3);
    EXPECT_EQ(stage->board()->pages().size(), 4);
    // The selection belonged to the results and goes with them.
    EXPECT_EQ(stage->board()->activeID(), std::nullopt);
}

TEST_F(StageCases, TheLastPageShowsWhenTheRememberedOneIsGone)
{
    startWithPages(3);
    makeStage();
    stage->show(nullptr);
    ASSERT_EQ(stage->board()->page(), 3);
    // Hiding the last 60 applications leaves two pages.
    library->update([&](ArrangementState& layout) {
        for (qsizetype i = 70; i < tiles.size(); ++i)
            layout.hidden.insert(tiles.at(i).id);
    });
    // Tiles 70 to 129 are now hidden. The 70 that stay fill two pages of 35 exactly, so the last
    // page is 1 and the remembered 3 no longer exists.
    ASSERT_EQ(library->file().layout.grid.pages.size(), 2);
    stage->reload();
    // The page falls back to the nearest one that is left, 3 to 1, and not to the first.
    EXPECT_EQ(stage->board()->page(), 1);
    EXPECT_EQ(stage->lastPage(), 1);
    // The corrected page is also written back to the library, so the next start does not meet the
    // stale number.
    EXPECT_EQ(library->file().page, 1);
}

TEST_F(StageCases, AKeptSelectionStaysAcrossAReload)
{
    startWithPages(1);
    makeStage();
    stage->show(nullptr);
    // The fifth tile of page 1 and not its first, so that a reload that simply selected the first
    // tile would be noticed.
    const QString id = stage->board()->current().at(4).id;
    stage->board()->setActiveID(id);
    stage->reload();
    EXPECT_EQ(stage->board()->activeID(), id);
    stage->board()->setActiveID(tiles.first().id);
    stage->reload();
    EXPECT_EQ(stage->board()->activeID(), std::nullopt) << "a selection on another page goes";
}

// One row for the empty-page message: the state of the library, what is typed, the message
// expected and whether it can be seen. The message is compared even in rows where it is hidden.
struct MessageCase {
    const char* name;
    // Inside this struct the name Library means this enumeration; the test body below stands
    // outside the struct, so there Library is still the class.
    enum class Library { scanning, empty, allHidden, withApps } library;
    const char* query;
    Message message;
    bool shown;
};

class StageMessages : public test::StageTest, public ::testing::WithParamInterface<MessageCase> {};

// Puts the library into the row's state, shows the stage, types the query and compares the
// message's text, visibility and frame.
TEST_P(StageMessages, TheEmptyPageSaysWhy)
{
    const MessageCase& c = GetParam();
    LibraryFile file;
    file.initialized = true;
    file.settings.language = Language::english;
    const Language english = Language::english;
    // This state is built by hand and does not go through start(), as the other rows do, because
    // the library must not be ready yet when the stage is made.
    if (c.library == MessageCase::Library::scanning) {
        // A library that has not scanned yet.
        Library::Setup setup;
        setup.storage = test::home() + "/unscanned";
        setup.clock = &clock;
        setup.legacyDatabase = std::nullopt;
        library = std::make_unique<Library>(std::move(setup));
        // Without this check a library that was ready already would turn the row into a test of
        // some other state.
        ASSERT_FALSE(library->ready());
    } else {
        // For the empty row no application is added at all. The all-hidden row has five
        // applications and hides each one, which must give a different message.
        if (c.library != MessageCase::Library::empty) {
            const QList<Tile> tiles = addApps(5);
            file.layout.grid.pages = {tiles};
            if (c.library == MessageCase::Library::allHidden)
                for (const Tile& tile : tiles)
                    file.layout.hidden.insert(tile.id);
        }
        start(file);
    }
    makeStage();
    stage->show(nullptr);
    // Looks at the first character: for an empty query it is the terminator, and nothing is typed.
    if (*c.query)
        QTest::keyClicks(stage->search()->editor(), c.query);
    // The message quotes the query without the spaces around it but with its markup untouched, so
    // " <i>zz</i> " appears as "<i>zz</i>".
    const QString query = QString(c.query).trimmed();
    QString expected = english(c.message);
    if (c.message == Message::noResults)
        expected = english(Message::noResults, query);
    // For the empty library the expected text is the library's own error and replaces the row's
    // message. The error must be present here, since the star reads the optional unchecked.
    if (c.library == MessageCase::Library::empty)
        expected = *library->error();
    EXPECT_EQ(stage->message()->text(), expected);
    EXPECT_EQ(!stage->message()->isHidden(), c.shown);
    // The message starts 14 above the middle of 1080 and leaves 30 free at each side: 1920 − 60 =
    // 1860.
    EXPECT_EQ(stage->message()->frame(), QRectF(30, 540 - 14, 1860, 32));
}

// GoogleTest allows only letters, digits and underscores in the names of parameterized tests,
// which is why the rows are named in one word.
INSTANTIATE_TEST_SUITE_P(
    Cases, StageMessages,
    ::testing::Values(MessageCase{"scanning", MessageCase::Library::scanning, "", Message::findingApps, true},
                      MessageCase{"noApplications", MessageCase::Library::empty, "", Message::unavailable, true},
                      MessageCase{"allHidden", MessageCase::Library::allHidden, "", Message::noVisibleApps, true},
                      MessageCase{"noResults", MessageCase::Library::withApps, " <i>zz</i> ", Message::noResults, true},
                      MessageCase{"results", MessageCase::Library::withApps, "App", Message::noResults, false},
                      MessageCase{"layout", MessageCase::Library::withApps, "", Message::noVisibleApps, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StageCases, SubmitBeepsOnAnEmptyPageOnly)
{
    startWithPages();
    makeStage();
    stage->show(nullptr);
    type("zzzz");
    QTest::keyClick(stage->search()->editor(), Qt::Key_Return);
    // The counter adds up over the whole test, so the same 1 after the second search means that
    // submitting with results made no further beep. The two halves also cover both keys, Return
    // and the keypad's Enter.
    EXPECT_EQ(beeps, 1);
    stage->search()->reset(true);
    type("App");
    QTest::keyClick(stage->search()->editor(), Qt::Key_Enter);
    EXPECT_EQ(beeps, 1);
}

// Leaves the stage with as much unfinished as possible (editing, a notice, a search, a hovered
// tile) and checks that disappear clears it all and that the next show starts from the right page.
TEST_F(StageCases, DisappearThenShow)
{
    for (const bool firstPage : {false, true}) {
        SCOPED_TRACE(firstPage ? "firstPage" : "remembered page");
        Preferences settings;
        // With this setting on, each show begins at page 0 and the remembered page is ignored.
        settings.firstPage = firstPage;
        startWithPages(2, settings);
        makeStage();
        stage->show(nullptr);
        ASSERT_EQ(stage->board()->page(), firstPage ? 0 : 2);
        stage->board()->turn(1, std::nullopt, Board::Pace::immediate);
        // Turning a page is stored in the library at once, before the stage disappears. This
        // stored 1 is what the second show goes back to, unless the setting asks for the first
        // page.
        EXPECT_EQ(library->file().page, 1);
        stage->setEditing(true);
        stage->notice("Saved");
        type("App");
        // Needs at least two results; index 1 differs from the first result, which the search
        // selects by itself.
        stage->board()->setHoverID(stage->board()->current().at(1).id);
        // Remembered to compare after disappear: emptying the search must not start another
        // transition on a board that is going out of sight.
        const int transition = stage->board()->transition();

        stage->disappear();
        EXPECT_FALSE(stage->live());
        EXPECT_FALSE(stage->editing());
        for (const TileView* view : stage->board()->views())
            EXPECT_FALSE(view->editing());
        EXPECT_TRUE(stage->toast()->isHidden());
        EXPECT_EQ(stage->search()->text(), "");
        EXPECT_EQ(stage->board()->transition(), transition) << "the search was emptied silently";
        EXPECT_EQ(stage->board()->hoverID(), std::nullopt);
        EXPECT_EQ(stage->board()->activeID(), std::nullopt);
        EXPECT_FALSE(stage->liveTimerArmed());
        EXPECT_FALSE(stage->main()->hasAnimations());

        stage->show(nullptr);
        EXPECT_EQ(stage->lastPage(), firstPage ? 0 : 1);
        EXPECT_EQ(stage->board()->page(), firstPage ? 0 : 1);
        EXPECT_EQ(stage->board()->query(), "");
        // The stage goes first, as it works on the library. The catalogue is emptied because the
        // next round adds the same applications again.
        stage.reset();
        library.reset();
        catalog.clear();
    }
}

TEST_F(StageCases, EditingReachesBothBoardsAndEveryTileAndLetsGoOfOption)
{
    startWithPages();
    makeStage();
    stage->show(nullptr);
    // One call on the stage has to reach the page's board, the board of the open folder and each
    // tile view, and a tile shows it by its wiggle.
    stage->setEditing(true);
    EXPECT_TRUE(stage->board()->editing());
    EXPECT_TRUE(stage->contents()->editing());
    for (const TileView* view : stage->board()->views()) {
        EXPECT_TRUE(view->editing());
        EXPECT_TRUE(view->hasAnimation(TileView::wiggleKey()));
    }
    stage->setEditing(false);
    for (const TileView* view : stage->board()->views())
        EXPECT_FALSE(view->hasAnimation(TileView::wiggleKey()));
    EXPECT_FALSE(stage->optionHeld());
}

TEST_F(StageCases, OneBackdropRenderPerChangedPrep)
{
    // Holds the picture for the whole test; the directory is removed when this object goes, so it
    // must outlive the last render.
    QTemporaryDir pictures;
    const QString path = pictures.path() + "/desktop.jpg";
    ASSERT_TRUE(test::photo({640, 360}).save(path, "JPEG"));
    desktopPicture = path;
    startWithPages();
    makeStage();
    // Renders end in real time, not on the test's clock, hence the wait of up to 20 s. The
    // assertion inside only leaves the lambda: a wait that runs out marks the test as failed, but
    // the lines after the call still run.
    const auto settle = [&] { ASSERT_TRUE(QTest::qWaitFor([&] { return stage->backdrop()->pendingRenders() == 0; }, 20000)); };
    stage->show(nullptr);
    settle();
    EXPECT_EQ(backdropRenders, 0) << "without a screen the backdrop is left alone";
    stage->show(QGuiApplication::primaryScreen());
    settle();
    EXPECT_EQ(backdropRenders, 1);
    EXPECT_FALSE(stage->backdrop()->picture().isNull());
    // A prep, a disappearance and another show with the same picture and settings must reuse the
    // finished render; the count stays at 1.
    stage->prep();
    stage->disappear();
    stage->show(QGuiApplication::primaryScreen());
    settle();
    EXPECT_EQ(backdropRenders, 1);
    library->configure([](Preferences& settings) { settings.shade = 0.5; });
    stage->prep();
    settle();
    EXPECT_EQ(backdropRenders, 1) << "the shade is no reason to render";
    // Unlike the shade, the blur is part of the rendered picture, so the change needs a second
    // render.
    library->configure([](Preferences& settings) { settings.blur = 5; });
    stage->prep();
    settle();
    EXPECT_EQ(backdropRenders, 2);
}

// Goes through two ways of applying changed settings: show for the first change, and prep alone,
// with the stage already visible, for the change back.
TEST_F(StageCases, PrepAppliesMotionLanguageAndDirection)
{
    startWithPages();
    makeStage();
    library->configure([](Preferences& settings) {
        settings.floatMotion = false;
        settings.language = Language::arabic;
    });
    stage->show(nullptr);
    EXPECT_FALSE(Motion::allowed());
    // Mirrored from the right edge: the glass starts 65 from that edge and is 36 wide, so right to
    // left it starts at 65 − 36 = 29. The top is 0.017 × 1080 = 18.36, rounded to 18.
    EXPECT_EQ(stage->settingsGlass()->frame(), QRectF(29, 18, 36, 36));
    EXPECT_TRUE(stage->search()->rightToLeft());
    EXPECT_EQ(stage->gear()->toolTip(), Language(Language::arabic)(Message::settings) + "  Ctrl+,");
    EXPECT_EQ(stage->message()->direction(), Qt::RightToLeft);
    // The folder title's field, made only now, takes the language and the place it would have had.
    EXPECT_EQ(stage->folderTitle()->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(stage->folderTitle()->accessibleName(), Language(Language::arabic)(Message::folderName));
    const QSizeF title = stage->folderTitleView()->frame().size();
    // The field is 24 higher than the title's view, and its size is rounded to whole pixels as a
    // widget needs.
    EXPECT_EQ(stage->folderTitle()->size(), QSizeF(title.width(), title.height() + 24).toSize());
    library->configure([](Preferences& settings) {
        settings.floatMotion = true;
        settings.language = Language::english;
    });
    stage->prep();
    EXPECT_TRUE(Motion::allowed());
    EXPECT_EQ(stage->settingsGlass()->frame(), QRectF(1920 - 65, 18, 36, 36));
    EXPECT_EQ(stage->folderTitle()->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(stage->folderTitle()->accessibleName(), text(Message::folderName));
}

TEST_F(StageCases, TheBoardFrameIsAssignedOnlyWhenItChanges)
{
    startWithPages();
    makeStage();
    stage->show(nullptr);
    // The top is 18 + 57 = 75. The dots start at 1080 − 55 = 1025, and the board ends 4 above
    // them: 1021 − 75 = 946.
    EXPECT_EQ(stage->board()->frame(), QRectF(0, 75, 1920, 946));
    // A preview leaves its moves running on the tile views; a new frame would put them back at once.
    QList<Tile> reversed = stage->board()->current();
    // Reversing the page gives the tiles new places, so the preview has moves to animate.
    std::reverse(reversed.begin(), reversed.end());
    stage->board()->preview(reversed, std::nullopt, Board::Pace::animated);
    // The last tile of the reversed list was the first on the page, so it is certain to be moving.
    TileView* first = stage->board()->view(reversed.last().id);
    ASSERT_TRUE(first->hasAnimations());
    stage->setNeedsLayout();
    stage->layoutNow();
    // A second way into the layout: a notice changes the toast, and the board's running moves must
    // survive that too.
    stage->notice("Laid out");
    stage->layoutNow();
    EXPECT_TRUE(first->hasAnimations());
    stage->resize(1600, 1000);
    QCoreApplication::processEvents();
    stage->layoutNow();
    // At 1000 high the top is 17 + 57 = 74 and the dots start at 1000 − 54 = 946, which leaves 942
    // − 74 = 868. This frame is new, so the moves end.
    EXPECT_EQ(stage->board()->frame(), QRectF(0, 74, 1600, 868));
    EXPECT_FALSE(first->hasAnimations());
}

// The live clock and calendar: which timer, and what it redraws.
class LiveIcons : public StageCases {
protected:
    // The zone belongs to the whole process and would leak into later tests, so it is saved here.
    // The text is copied because setenv may invalidate what getenv returned, and an empty optional
    // tells an unset variable from an empty one.
    void SetUp() override
    {
        StageCases::SetUp();
        const char* zone = std::getenv("TZ");
        m_zone = zone ? std::optional<std::string>(zone) : std::nullopt;
    }
    // The stage's own teardown runs first, still in the test's zone. An unset variable is unset
    // again and not made empty, and tzset makes the C library take up the restored value.
    void TearDown() override
    {
        StageCases::TearDown();
        if (m_zone)
            setenv("TZ", m_zone->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    // Must be called before a local QDateTime is turned into seconds, since the zone decides which
    // moment it means.
    static void setZone(const char* zone)
    {
        setenv("TZ", zone, 1);
        tzset();
    }

    // A page of five applications and the given live tiles, the wall clock at a local time.
    void startAt(const QDateTime& local, const QStringList& live)
    {
        // The clock only moves by differences, so it is advanced by the distance from where it
        // stands to the wanted time. Milliseconds keep the fractions the tests count on, such as
        // 30.250 s.
        clock.advance(double(local.toMSecsSinceEpoch()) / 1000 - clock.wallTime());
        QList<Tile> page = addApps(5);
        for (const QString& id : live) {
            catalog.insert(id, test::app(id, id, {"/System/Applications/" + id + ".app"}));
            page.insert(1, Tile::app(id));
        }
        start(fileWith({page}));
        makeStage();
        stage->show(nullptr);
        awaitStageIcons();
        // Painting gives the tiles their pictures, so that drawn() starts out true and a later
        // false can only come from a redraw that was asked for.
        paint();
    }

    // A timer that fires drops the tile's picture, and the next paint makes a new one. False
    // therefore means "has fired since the last paint", and a test must paint before it can see
    // the next firing.
    bool drawn(const QString& id) const { return stage->board()->view(id)->hasPicture(); }

private:
    std::optional<std::string> m_zone;
};

TEST_F(LiveIcons, AClockUnderReduceMotionRedrawsAHundredthPastEachMinute)
{
    setZone("Europe/Berlin");
    System::overrideReduceMotion(true);
    startAt(QDateTime(QDate(2027, 1, 15), QTime(10, 9, 30, 250)), {"com.apple.clock"});
    ASSERT_TRUE(stage->liveTimerArmed());
    // From 10:09:30.250 it is 29.75 s to the full minute, so the clock stands 0.009 s past it: one
    // millisecond too early for the redraw at 0.01 s.
    clock.advance(29.75 + 0.009);
    EXPECT_TRUE(drawn("com.apple.clock"));
    clock.advance(0.002);
    EXPECT_FALSE(drawn("com.apple.clock"));
    paint();
    // From 0.011 s past one minute to 0.009 s past the next, again just too early. The timer must
    // have set itself anew from the wall clock and not from the moment it last ran.
    clock.advance(59.998);
    EXPECT_TRUE(drawn("com.apple.clock"));
    clock.advance(0.002);
    EXPECT_FALSE(drawn("com.apple.clock"));
    EXPECT_TRUE(stage->liveTimerArmed());
}

TEST_F(LiveIcons, AClockWithMotionTicksEverySecond)
{
    startAt(QDateTime(QDate(2027, 1, 15), QTime(10, 9, 30, 500)), {"com.apple.clock", "com.apple.ical"});
    // From 30.500 s to 31.009 s, just before the tick at 31.010 s.
    clock.advance(0.509);
    EXPECT_TRUE(drawn("com.apple.clock"));
    clock.advance(0.002);
    EXPECT_FALSE(drawn("com.apple.clock"));
    EXPECT_TRUE(drawn("com.apple.ical")) << "the calendar waits for its day";
    paint();
    // One second on, at 32.011 s, the next tick has passed as well.
    clock.advance(1.0);
    EXPECT_FALSE(drawn("com.apple.clock"));
}

TEST_F(LiveIcons, ACalendarAloneRedrawsAHundredthPastMidnight)
{
    struct Day {
        const char* zone;
        QDate date;
        // Seconds from the first midnight to the next.
        double length;
    };
    // The lengths are those of the days that begin at the dates given. On the last one New York
    // puts its clocks back, so it has 25 hours; a timer that simply added 24 hours would miss both
    // of the odd days.
    const Day days[] = {
        {"Europe/Berlin", QDate(2027, 1, 20), 24 * 3600},
        // The clocks go forward at 2:00 on the last Sunday of March: a day of 23 hours.
        {"Europe/Berlin", QDate(2027, 3, 28), 23 * 3600},
        {"America/New_York", QDate(2027, 11, 7), 25 * 3600},
    };
    for (const Day& day : days) {
        SCOPED_TRACE(day.date.toString(Qt::ISODate).toStdString());
        setZone(day.zone);
        // The evening before, so that the first midnight the timer waits for is the start of the
        // day in question.
        const QDateTime evening(day.date.addDays(-1), QTime(21, 30));
        startAt(evening, {"com.apple.ical"});
        ASSERT_TRUE(stage->liveTimerArmed());
        const double midnight = double(day.date.startOfDay().toMSecsSinceEpoch()) / 1000;
        // As with the clock tile, 0.009 s past the boundary is too early and 0.011 s is late
        // enough.
        clock.advance(midnight - clock.wallTime() + 0.009);
        EXPECT_TRUE(drawn("com.apple.ical"));
        clock.advance(0.002);
        EXPECT_FALSE(drawn("com.apple.ical"));
        paint();
        // The next day, as long as it is.
        clock.advance(day.length - 0.004);
        // Now 0.011 + length − 0.004 has passed since the first midnight, which is 0.007 s into
        // the next day: still too early by 0.003 s.
        EXPECT_TRUE(drawn("com.apple.ical"));
        clock.advance(0.004);
        EXPECT_FALSE(drawn("com.apple.ical"));
        // Checks the table itself: with 24 hours for the short day the clock would stand at one in
        // the morning and not at midnight.
        EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(qint64(clock.wallTime() * 1000)).time().hour(), 0);
        stage.reset();
        library.reset();
        catalog.clear();
    }
}

// The timer needs both a live tile on the page and a stage that is shown; each half of the test
// takes one of them away.
TEST_F(LiveIcons, NoTimerWithoutALiveTileOrAPresentation)
{
    startAt(QDateTime(QDate(2027, 1, 15), QTime(10, 0)), {});
    EXPECT_FALSE(stage->liveTimerArmed());
    stage.reset();
    library.reset();
    catalog.clear();
    startAt(QDateTime(QDate(2027, 1, 15), QTime(10, 0)), {"com.apple.clock"});
    EXPECT_TRUE(stage->liveTimerArmed());
    stage->disappear();
    EXPECT_FALSE(stage->liveTimerArmed());
}

// One click: what is open or visible at the time, the point, and who should get it.
struct RouteCase {
    const char* name;
    bool folderOpen;
    bool clearShown;
    bool dotsShown;
    QPointF point;
    Stage::Route route;
};

// The routing is a static function of a point and a set of frames, so it is tested without a stage
// or a window.
TEST(StageRouting, ClicksGoToTheirControlOrStayWithTheStage)
{
    Stage::RouteFrames frames;
    frames.bounds = {0, 0, 1920, 1080};
    frames.search = {800, 18, 320, 36};
    // Lies inside the search bar, which reaches from 800 to 1120. The button must therefore be
    // asked first, but only while it is shown; hidden, its place belongs to the field.
    frames.clear = {1090, 18, 26, 36};
    frames.settingsGlass = {1855, 18, 36, 36};
    frames.dots = {900, 1025, 120, 32};
    frames.folderTitle = {500, 200, 920, 42};
    frames.folderDots = {475, 700, 970, 30};
    frames.folderDotsShown = true;
    using R = Stage::Route;
    // The edge rows settle that a right edge lies outside: x = 1120 misses the bar and x = 1920
    // misses the stage. QRectF::contains would count both as inside. With a folder open, the
    // controls behind it give their clicks to the stage.
    const RouteCase cases[] = {
        {"search field", false, false, true, {810, 30}, R::searchField},
        {"clear hidden", false, false, true, {1100, 30}, R::searchField},
        {"clear shown", false, true, true, {1100, 30}, R::clearButton},
        {"field beside clear", false, true, true, {1089.5, 30}, R::searchField},
        {"gear", false, false, true, {1870, 30}, R::gear},
        {"dots", false, false, true, {950, 1040}, R::dots},
        {"dots hidden", false, false, false, {950, 1040}, R::stage},
        {"right edge out", false, false, true, {1120, 30}, R::stage},
        {"empty space", false, false, true, {400, 500}, R::stage},
        {"outside", false, false, true, {1920, 10}, R::none},
        {"above", false, false, true, {10, -1}, R::none},
        {"folder: search bar", true, true, true, {1100, 30}, R::stage},
        {"folder: gear", true, false, true, {1870, 30}, R::stage},
        {"folder: page dots", true, false, true, {950, 1040}, R::stage},
        {"folder: title", true, false, true, {600, 220}, R::folderTitle},
        {"folder: its dots", true, false, true, {600, 710}, R::folderDots},
        {"folder: outside", true, false, true, {1921, 710}, R::none},
    };
    for (const RouteCase& c : cases) {
        SCOPED_TRACE(c.name);
        Stage::RouteFrames with = frames;
        with.folderOpen = c.folderOpen;
        with.clearShown = c.clearShown;
        with.dotsShown = c.dotsShown;
        EXPECT_EQ(Stage::route(c.point, with), c.route);
    }
    frames.folderOpen = true;
    // Dots that are not shown leave their place to the stage, even though their frame is still
    // set.
    frames.folderDotsShown = false;
    EXPECT_EQ(Stage::route({600, 710}, frames), Stage::Route::stage);
}

// Sends real mouse events through the viewport and follows them to their effect, where the routing
// test above only asks for the decision. The host's calls add up over the whole test and are
// compared in order.
TEST_F(StageCases, ControlsTakeTheirClicksAndTheStageKeepsTheRest)
{
    startWithPages(1);
    makeStage();
    stage->show(nullptr);
    QWidget* viewport = stage->viewport();
    const QPointF gear = stage->settingsGlass()->frame().center();
    EXPECT_EQ(stage->route(gear), Stage::Route::gear);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, gear.toPoint());
    EXPECT_EQ(host.calls, QStringList{"showSettings"});

    // A dot turns the page: the scene got the click.
    const Dots* dots = stage->dots();
    // Index 3 is the fourth dot; its centre is relative to the dots' own frame, hence the sum.
    const QPointF third = dots->frame().topLeft() + dots->dot(3).centre;
    EXPECT_EQ(stage->route(third), Stage::Route::dots);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, third.toPoint());
    EXPECT_EQ(stage->board()->page(), 3);

    type("App 1");
    // The clear button only gets its place in the layout after something is typed, so the layout
    // has to run before its frame is read.
    stage->animator().layoutMarked();
    const QRectF clear = stage->search()->clear()->mapRectToScene(stage->search()->clear()->bounds());
    EXPECT_EQ(stage->route(clear.center()), Stage::Route::clearButton);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, clear.center().toPoint());
    EXPECT_EQ(stage->search()->text(), "");

    // A press on a tile or on empty space reaches no item of the scene.
    const TileView* tile = stage->board()->view(stage->board()->current().first().id);
    const QPointF onTile = tile->mapToScene(tile->iconRect().center());
    EXPECT_EQ(stage->route(onTile), Stage::Route::stage);
    for (const QPointF point : {onTile, QPointF(20, 600)}) {
        QTest::mousePress(viewport, Qt::LeftButton, {}, point.toPoint());
        // If an item of the scene had taken the press, it would be the grabber until the release.
        // None may be, because the stage handles these presses itself.
        EXPECT_EQ(stage->scene()->mouseGrabberItem(), nullptr);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, point.toPoint());
    }
    // The stage's own handling: the tile launches, the empty space dismisses.
    EXPECT_EQ(host.calls, (QStringList{"showSettings", "launch " + tile->tile().id, "dismiss"}));
    // Clearing the search went back to page 3, and neither of the two clicks afterwards turned the
    // page.
    EXPECT_EQ(stage->board()->page(), 3);
}

TEST_F(StageCases, LeavingTheStageClearsTheHover)
{
    startWithPages();
    makeStage();
    stage->show(nullptr);
    stage->board()->setHoverID(tiles.at(3).id);
    QEvent leave(QEvent::Leave);
    // The event goes to the viewport, the widget that receives the mouse in a graphics view.
    QCoreApplication::sendEvent(stage->viewport(), &leave);
    EXPECT_EQ(stage->board()->hoverID(), std::nullopt);
}

TEST_F(StageCases, AGoneHostIsSkipped)
{
    startWithPages();
    makeStage();
    stage->show(nullptr);
    {
        // Destroyed at the end of the block while the stage still refers to it. The stage must
        // notice and report no host, so that the gear's action does nothing and does not reach a
        // dead object.
        test::RecordingHost shortLived;
        stage->setHost(&shortLived);
        EXPECT_EQ(stage->host(), &shortLived);
    }
    EXPECT_EQ(stage->host(), nullptr);
    stage->gear()->invokeAction();
    // The fixture's own host was replaced above and must not be called in its stead.
    EXPECT_TRUE(host.calls.isEmpty());
}

// Collects the names in the order a screen reader meets them. A missing child keeps its position
// as "(none)", and each child must lead back to its own index.
QStringList childNames(QAccessibleInterface* interface)
{
    QStringList names;
    for (int i = 0; i < interface->childCount(); ++i) {
        QAccessibleInterface* child = interface->child(i);
        names.append(child ? child->text(QAccessible::Name) : "(none)");
        EXPECT_EQ(interface->indexOfChild(child), i);
    }
    return names;
}

TEST_F(StageCases, AccessibleNames)
{
    startWithPages();
    makeStage();
    stage->show(nullptr);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(stage.get());
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible, stage->accessible());
    // The order is the search field, the gear, the 35 tiles of the current page and then one
    // button for each page. The clear button is missing as long as nothing is typed.
    QStringList expected{text(Message::searchApps), "Settings"};
    for (int i = 1; i <= 35; ++i)
        expected.append(QString("App %1").arg(i));
    for (int page = 1; page <= 4; ++page)
        expected.append(Language(Language::english)(Message::page, page));
    EXPECT_EQ(childNames(accessible), expected);

    type("App 13");
    stage->animator().layoutMarked();
    const QStringList found = childNames(accessible);
    // Keeps the comparison of the first four names meaningful; further results may follow, since
    // the search also finds longer names such as "App 130".
    ASSERT_GE(found.size(), 4);
    EXPECT_EQ(found.mid(0, 4), (QStringList{text(Message::searchApps), text(Message::clearSearch), "Settings", "App 13"}));
    // One page of results: no dots.
    for (const QString& name : found)
        EXPECT_FALSE(name.startsWith("Page")) << name.toStdString();

    // A dot button turns the page it names.
    clearSearch();
    // The page buttons come last, so with four pages the last but one stands for the third, which
    // is page 2 counted from 0.
    QAccessibleInterface* third = accessible->child(accessible->childCount() - 2);
    ASSERT_NE(third->actionInterface(), nullptr);
    third->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(stage->board()->page(), 2);
    stage->animator().layoutMarked();
    // The search field and the gear take positions 0 and 1, so 2 is the first tile. Page 2 comes
    // after 2 × 35 = 70 applications and starts with the 71st.
    EXPECT_EQ(childNames(accessible).at(2), "App 71") << childNames(accessible).join(", ").toStdString();
}

}
