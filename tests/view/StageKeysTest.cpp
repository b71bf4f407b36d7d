// The stage's keyboard: `intercept` as a table of keys and what each does, the step back of
// Escape, the keyboard selection across pages, the Option key's editing mode, and keys typed on
// the window as the platform delivers them. Ctrl is the program's Command, Super its Control.
#include "StageTesting.h"

#include "support/QtPrinting.h"
#include "view/Board.h"
#include "view/FolderNameField.h"
#include "view/PassiveLabel.h"
#include "view/QueryBar.h"
#include "view/TileView.h"

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <functional>

using namespace tessera;

namespace {

// Adds what keyboard tests need to the layout fixture: a stage in an active window with the focus
// on it, ways to fill the search with or without the stage hearing of it, and modifier events
// built by hand. A test calls `startKeys` first, since the other helpers use the stage it starts.
class StageKeys : public test::LayoutStageTest {
protected:
    // The window has to be active before the focus is set, because Qt gives a widget the keyboard
    // focus only in the active window. A failed ASSERT leaves just this helper, not the test that
    // called it.
    void startKeys(Language language = Language::english)
    {
        startLayout(language);
        stage->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(stage.get()));
        stage->setFocus();
    }

    // Opens the first tile of whatever page the board shows, so the layout's first page must be
    // up, not search results. The check on the ID catches a wrong tile at once.
    void openTools(Stage::Input input = Stage::Input::pointer, Stage::Rename rename = Stage::Rename::none)
    {
        stage->openFolder(stage->board()->current().first(), input, rename);
        ASSERT_EQ(stage->folderID(), "group:tools");
    }
    // Typed into the field's own editor, so the text takes the field's usual path and the stage
    // reacts to it.
    void search(const QString& text) { QTest::keyClicks(stage->search()->editor(), text); }
    // Text in the field without telling the stage, as if it were still being reported.
    void searchSilently(const QString& text) { stage->search()->editor()->setText(text); }
    // A press of Option comes without AltModifier and its release still has it, so the flags alone
    // tell the opposite of the new state.
    void modifier(QEvent::Type type, int key, Qt::KeyboardModifiers before)
    {
        // As X11 reports it: the modifiers as they were before the key.
        QKeyEvent event(type, key, before);
        QCoreApplication::sendEvent(stage.get(), &event);
    }

    Board* board() const { return stage->board(); }
    // The reference is to one member that each call overwrites, so a reference kept from an
    // earlier call shows the newer text.
    const QString& searchText() const { return m_text = stage->search()->text(); }

private:
    mutable QString m_text;
};

// Declared ahead because the two types need each other: a case holds functions that take the
// fixture, and the fixture is parameterised by the case.
class KeyCommands;

// One row of the keyboard table: bring the stage into a state, send one key, compare the answer,
// look at the result.
struct KeyCase {
    // Becomes the test's name in GoogleTest, so it must be unique in the table and hold no spaces
    // or punctuation.
    const char* name;
    // Runs once the stage is up and focused, just before the key. An empty function is allowed and
    // skipped.
    std::function<void(KeyCommands&)> setup;
    int key;
    Qt::KeyboardModifiers modifiers;
    // What the key would type, passed separately from the key code. With Ctrl held this can be a
    // control character, as "\x06" for F.
    QString text;
    // The expected answer of `intercept`. False does not mean that nothing happened: a letter
    // closes an open folder and is still left for the search field to type.
    bool consumed;
    std::function<void(KeyCommands&)> check;
};

// The lambdas in the table are not members of the fixture, so the protected helpers and data they
// use are made public here.
class KeyCommands : public StageKeys, public ::testing::WithParamInterface<KeyCase> {
public:
    using StageKeys::board;
    using StageKeys::id;
    using StageKeys::openTools;
    using StageKeys::search;
    using StageKeys::searchSilently;
    test::RecordingHost& recorded() { return host; }
    Stage& theStage() { return *stage; }
    Library& theLibrary() { return *library; }
    int beeped() const { return beeps; }
};

// Calls `intercept` directly instead of sending an event, so the answer itself can be compared and
// no other widget handles the key.
TEST_P(KeyCommands, ConsumesWhatItActsOn)
{
    const KeyCase& c = GetParam();
    startKeys();
    // Calling an empty std::function throws, and some rows leave a function out, hence the test
    // before each call.
    if (c.setup)
        c.setup(*this);
    EXPECT_EQ(intercept(c.key, c.modifiers, c.text), c.consumed);
    if (c.check)
        c.check(*this);
}

void noSetup(KeyCommands&) {}
const Qt::KeyboardModifiers kCommand = Qt::ControlModifier;
const Qt::KeyboardModifiers kControl = Qt::MetaModifier;
const Qt::KeyboardModifiers kShift = Qt::ShiftModifier;

// Sets the selection without a key. Apps 1 to 3 sit in the folder; the first page is the folder
// followed by apps 4 to 37, which makes 35 tiles in rows of 7.
void selectApp(KeyCommands& t, int n) { t.board()->setActiveID(KeyCommands::id(n)); }

// The expected IDs follow from that first page. App 4 is at index 1, so Down leads to index 8,
// which is app 11, and Left leads to index 0, the folder. Shift-Tab without a selection takes the
// last tile, app 37. A change to the fixture's layout or column count changes these numbers.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyCommands,
    ::testing::Values(
        // The Command table.
        KeyCase{"commandF", [](KeyCommands& t) { t.openTools(); t.searchSilently("Ap"); }, Qt::Key_F, kCommand, "\x06", true,
                [](KeyCommands& t) {
                    // The folder has to close for the search to take over, and the text already
                    // there is selected whole, so that the next letter replaces it.
                    EXPECT_FALSE(t.theStage().folderID());
                    EXPECT_TRUE(t.theStage().search()->hasFieldEditor());
                    EXPECT_EQ(t.theStage().search()->editor()->selectedText(), "Ap");
                }},
        KeyCase{"commandZ", [](KeyCommands& t) { t.theLibrary().hide(KeyCommands::id(4)); }, Qt::Key_Z, kCommand, "\x1a", true,
                [](KeyCommands& t) { EXPECT_FALSE(t.theLibrary().file().layout.hidden.contains(KeyCommands::id(4))); }},
        KeyCase{"commandShiftZ",
                [](KeyCommands& t) {
                    // Hiding and then undoing leaves the app visible with one step to redo; the
                    // key has to hide it again.
                    t.theLibrary().hide(KeyCommands::id(4));
                    t.theLibrary().undo();
                },
                Qt::Key_Z, kCommand | kShift, "\x1a", true,
                [](KeyCommands& t) { EXPECT_TRUE(t.theLibrary().file().layout.hidden.contains(KeyCommands::id(4))); }},
        KeyCase{"commandZWhileSearching", [](KeyCommands& t) { t.theLibrary().hide(KeyCommands::id(4)); t.search("A"); }, Qt::Key_Z,
                kCommand, "\x1a", false,
                [](KeyCommands& t) { EXPECT_TRUE(t.theLibrary().file().layout.hidden.contains(KeyCommands::id(4))); }},
        KeyCase{"commandW", noSetup, Qt::Key_W, kCommand, "\x17", true,
                [](KeyCommands& t) { EXPECT_EQ(t.recorded().calls, QStringList{"dismiss"}); }},
        KeyCase{"commandR", noSetup, Qt::Key_R, kCommand, "\x12", true,
                [](KeyCommands& t) {
                    // Looked at straight after the key, while the scan is still under way.
                    EXPECT_TRUE(t.theLibrary().scanning());
                    EXPECT_EQ(t.theStage().noticeLabel()->text(), Language(Language::english)(Message::refreshing));
                }},
        KeyCase{"commandReturn", [](KeyCommands& t) { selectApp(t, 9); }, Qt::Key_Return, kCommand, "\r", true,
                [](KeyCommands& t) { EXPECT_EQ(t.recorded().calls, QStringList{"showInFinder " + KeyCommands::id(9)}); }},
        KeyCase{"commandReturnOnAFolder", [](KeyCommands& t) { t.board()->setActiveID("group:tools"); }, Qt::Key_Return,
                kCommand, "\r", true, [](KeyCommands& t) { EXPECT_TRUE(t.recorded().calls.isEmpty()); }},
        KeyCase{"commandComma", noSetup, Qt::Key_Comma, kCommand, ",", true,
                [](KeyCommands& t) { EXPECT_EQ(t.recorded().calls, QStringList{"showSettings"}); }},
        KeyCase{"commandRight", noSetup, Qt::Key_Right, kCommand, "", true,
                [](KeyCommands& t) {
                    // Turning the page from the keyboard also selects the new page's first tile:
                    // the first page ends with app 37, so this is app 38.
                    EXPECT_EQ(t.board()->page(), 1);
                    EXPECT_EQ(t.board()->activeID(), KeyCommands::id(38));
                }},
        KeyCase{"commandLeftOnTheFirstPage", noSetup, Qt::Key_Left, kCommand, "", true,
                [](KeyCommands& t) {
                    // There is no page before this one, yet the key is consumed and the first tile
                    // becomes selected.
                    EXPECT_EQ(t.board()->page(), 0);
                    EXPECT_EQ(t.board()->activeID(), "group:tools");
                }},
        KeyCase{"commandA", noSetup, Qt::Key_A, kCommand, "\x01", false,
                [](KeyCommands& t) { EXPECT_TRUE(t.recorded().calls.isEmpty()); }},
        KeyCase{"commandEnter", noSetup, Qt::Key_Enter, kCommand | Qt::KeypadModifier, "\x03", false,
                [](KeyCommands& t) { EXPECT_TRUE(t.recorded().calls.isEmpty()); }},

        // The plain table.
        KeyCase{"returnActivatesTheSelection", [](KeyCommands& t) { selectApp(t, 12); }, Qt::Key_Return, {}, "\r", true,
                [](KeyCommands& t) { EXPECT_EQ(t.recorded().calls, QStringList{"launch " + KeyCommands::id(12)}); }},
        KeyCase{"enterActivatesTheFirstTile", noSetup, Qt::Key_Enter, Qt::KeypadModifier, "\x03", true,
                [](KeyCommands& t) {
                    // Without a selection Enter acts on the first tile, here the folder. As it was
                    // opened by a key, its first app is selected for the next key.
                    EXPECT_EQ(t.theStage().folderID(), "group:tools");
                    EXPECT_EQ(t.theStage().contents()->activeID(), KeyCommands::id(1)) << "opened from the keyboard";
                }},
        KeyCase{"returnInAFolder", [](KeyCommands& t) { t.openTools(); }, Qt::Key_Return, kShift, "\r", true,
                [](KeyCommands& t) { EXPECT_EQ(t.recorded().calls, QStringList{"launch " + KeyCommands::id(1)}); }},
        KeyCase{"returnOnAnEmptyPageBeeps", [](KeyCommands& t) { t.search("zzz"); }, Qt::Key_Return, {}, "\r", true,
                [](KeyCommands& t) {
                    // No result matches, so there is nothing to launch. The key still counts as
                    // consumed and the beep sounds exactly once.
                    EXPECT_EQ(t.beeped(), 1);
                    EXPECT_TRUE(t.recorded().calls.isEmpty());
                }},
        KeyCase{"tab", noSetup, Qt::Key_Tab, {}, "\t", true,
                [](KeyCommands& t) { EXPECT_EQ(t.board()->activeID(), "group:tools"); }},
        KeyCase{"shiftTab", noSetup, Qt::Key_Backtab, kShift, "\t", true,
                [](KeyCommands& t) { EXPECT_EQ(t.board()->activeID(), KeyCommands::id(37)); }},
        KeyCase{"deleteWhileSearching", [](KeyCommands& t) { t.search("App"); }, Qt::Key_Backspace, {}, "\b", false, {}},
        KeyCase{"deleteInEditingMode",
                [](KeyCommands& t) {
                    // In editing mode Backspace on a selected app asks the host to confirm the
                    // removal. Outside it the key belongs to the search text if there is any, and
                    // otherwise closes an open folder.
                    t.theStage().setEditing(true);
                    selectApp(t, 14);
                },
                Qt::Key_Backspace, {}, "\b", true,
                [](KeyCommands& t) { EXPECT_EQ(t.recorded().calls, QStringList{"confirmRemoval " + KeyCommands::id(14)}); }},
        KeyCase{"forwardDeleteClosesTheFolder", [](KeyCommands& t) { t.openTools(); }, Qt::Key_Delete, {}, "\x7f", true,
                [](KeyCommands& t) { EXPECT_FALSE(t.theStage().folderID()); }},
        KeyCase{"deleteWithNothingToDo", noSetup, Qt::Key_Backspace, {}, "\b", true,
                [](KeyCommands& t) { EXPECT_TRUE(t.recorded().calls.isEmpty()); }},
        KeyCase{"end", noSetup, Qt::Key_End, {}, "", true,
                [](KeyCommands& t) {
                    // End goes to the last page but selects that page's first tile: with 35 tiles
                    // to a page, 38 + 35 = 73.
                    EXPECT_EQ(t.board()->page(), 2);
                    EXPECT_EQ(t.board()->activeID(), KeyCommands::id(73));
                }},
        KeyCase{"home", [](KeyCommands& t) { t.theStage().pageTo(2, Stage::Input::pointer); }, Qt::Key_Home, {}, "", true,
                [](KeyCommands& t) { EXPECT_EQ(t.board()->page(), 0); }},
        KeyCase{"pageDown", noSetup, Qt::Key_PageDown, {}, "", true, [](KeyCommands& t) { EXPECT_EQ(t.board()->page(), 1); }},
        KeyCase{"pageUp", [](KeyCommands& t) { t.theStage().pageTo(1, Stage::Input::pointer); }, Qt::Key_PageUp, {}, "", true,
                [](KeyCommands& t) { EXPECT_EQ(t.board()->page(), 0); }},
        KeyCase{"f2OnAnApplication", [](KeyCommands& t) { selectApp(t, 5); }, Qt::Key_F2, {}, "", true,
                [](KeyCommands& t) { EXPECT_EQ(t.recorded().calls, QStringList{"editAlias " + KeyCommands::id(5)}); }},
        KeyCase{"f2OnAFolder", [](KeyCommands& t) { t.board()->setActiveID("group:tools"); }, Qt::Key_F2, {}, "", true,
                [](KeyCommands& t) {
                    // On a closed folder F2 does two things, opening it and starting the rename.
                    // The title is selected whole so that typing replaces it, and no app inside is
                    // selected, unlike after Enter.
                    EXPECT_EQ(t.theStage().folderID(), "group:tools");
                    EXPECT_TRUE(t.theStage().renaming());
                    EXPECT_EQ(t.theStage().folderTitle()->selectedText(), "Tools");
                    EXPECT_EQ(t.theStage().contents()->activeID(), std::nullopt);
                }},
        KeyCase{"f2InAnOpenFolder", [](KeyCommands& t) { t.openTools(); }, Qt::Key_F2, {}, "", true,
                [](KeyCommands& t) {
                    EXPECT_TRUE(t.theStage().renaming());
                    EXPECT_TRUE(t.theStage().folderTitle()->hasFocus());
                }},
        KeyCase{"f2WithoutASelection", noSetup, Qt::Key_F2, {}, "", true,
                [](KeyCommands& t) {
                    // F2 does not fall back on the first tile as Return does; without a selection
                    // it is consumed and changes nothing.
                    EXPECT_TRUE(t.recorded().calls.isEmpty());
                    EXPECT_FALSE(t.theStage().renaming());
                }},
        KeyCase{"down", [](KeyCommands& t) { selectApp(t, 4); }, Qt::Key_Down, {}, "", true,
                [](KeyCommands& t) { EXPECT_EQ(t.board()->activeID(), KeyCommands::id(11)); }},
        KeyCase{"up", [](KeyCommands& t) { selectApp(t, 11); }, Qt::Key_Up, Qt::AltModifier, "", true,
                [](KeyCommands& t) { EXPECT_EQ(t.board()->activeID(), KeyCommands::id(4)); }},
        KeyCase{"right", [](KeyCommands& t) { selectApp(t, 4); }, Qt::Key_Right, {}, "", true,
                [](KeyCommands& t) { EXPECT_EQ(t.board()->activeID(), KeyCommands::id(5)); }},
        KeyCase{"left", [](KeyCommands& t) { selectApp(t, 4); }, Qt::Key_Left, kControl, "", true,
                [](KeyCommands& t) { EXPECT_EQ(t.board()->activeID(), "group:tools"); }},

        // Typing.
        KeyCase{"aLetterGoesToTheSearch",
                [](KeyCommands& t) {
                    // Both states are set at once because one letter must leave editing mode and
                    // the folder together.
                    t.openTools();
                    t.theStage().setEditing(true);
                },
                Qt::Key_A, {}, "a", false,
                [](KeyCommands& t) {
                    // The field has its editor by the time `intercept` returns false, so the same
                    // key event can go on and be typed there.
                    EXPECT_FALSE(t.theStage().folderID());
                    EXPECT_FALSE(t.theStage().editing());
                    EXPECT_TRUE(t.theStage().search()->hasFieldEditor());
                }},
        KeyCase{"optionLetterToo", [](KeyCommands& t) { t.openTools(); }, Qt::Key_A, Qt::AltModifier, QString::fromUtf8("å"),
                false, [](KeyCommands& t) { EXPECT_FALSE(t.theStage().folderID()); }},
        KeyCase{"controlLetterDoesNot", [](KeyCommands& t) { t.openTools(); }, Qt::Key_A, kControl, "a", false,
                [](KeyCommands& t) {
                    // The text is a plain "a", so it is the modifier that keeps this key from the
                    // search. The rows after it turn on the text instead: empty text, a control
                    // character and a private-use code point leave the folder open, while "é"
                    // closes it even though its key is not in the table.
                    EXPECT_TRUE(t.theStage().folderID());
                    EXPECT_FALSE(t.theStage().search()->hasFieldEditor());
                }},
        KeyCase{"aFunctionKeyDoesNot", [](KeyCommands& t) { t.openTools(); }, Qt::Key_F5, {}, "", false,
                [](KeyCommands& t) { EXPECT_TRUE(t.theStage().folderID()); }},
        KeyCase{"controlCharactersDoNot", [](KeyCommands& t) { t.openTools(); }, Qt::Key_Insert, {}, "\x1f", false,
                [](KeyCommands& t) { EXPECT_TRUE(t.theStage().folderID()); }},
        KeyCase{"thePrivateRangeDoesNot", [](KeyCommands& t) { t.openTools(); }, Qt::Key_F13, {}, QString(QChar(0xF710)), false,
                [](KeyCommands& t) { EXPECT_TRUE(t.theStage().folderID()); }},
        KeyCase{"aKeyWithoutAPositionStillTypes", [](KeyCommands& t) { t.openTools(); }, Qt::Key_Eacute, {},
                QString::fromUtf8("é"), false, [](KeyCommands& t) { EXPECT_FALSE(t.theStage().folderID()); }},

        // The common checks.
        KeyCase{"nothingDuringADialog", [](KeyCommands& t) { t.theStage().setDialog(true); }, Qt::Key_Escape, {}, "\x1b", false,
                [](KeyCommands& t) { EXPECT_TRUE(t.recorded().calls.isEmpty()); }},
        KeyCase{"nothingWhileComposing",
                [](KeyCommands& t) {
                    // A preedit string with nothing committed, which is how an input method
                    // reports a composition in progress. Until it ends, Escape belongs to the
                    // input method; taking it here would dismiss the stage.
                    QInputMethodEvent compose("ka", {});
                    QCoreApplication::sendEvent(t.theStage().search()->editor(), &compose);
                    ASSERT_TRUE(t.theStage().search()->composing());
                },
                Qt::Key_Escape, {}, "\x1b", false, [](KeyCommands& t) { EXPECT_TRUE(t.recorded().calls.isEmpty()); }},
        KeyCase{"nothingWhileComposingATitle",
                [](KeyCommands& t) {
                    // The same rule for the folder's title: Return accepts the composition and
                    // must not end the rename.
                    t.openTools(Stage::Input::pointer, Stage::Rename::start);
                    QInputMethodEvent compose("ka", {});
                    QCoreApplication::sendEvent(t.theStage().folderTitle(), &compose);
                },
                Qt::Key_Return, {}, "\r", false, [](KeyCommands& t) { EXPECT_TRUE(t.theStage().renaming()); }},
        KeyCase{"escapeWithModifiers", noSetup, Qt::Key_Escape, kCommand | kShift, "\x1b", true,
                [](KeyCommands& t) { EXPECT_EQ(t.recorded().calls, QStringList{"dismiss"}); }},
        KeyCase{"returnEndsARename", [](KeyCommands& t) { t.openTools(Stage::Input::pointer, Stage::Rename::start); },
                Qt::Key_Return, {}, "\r", true,
                [](KeyCommands& t) {
                    // Return ends only the rename. The folder stays open and no app in it is
                    // launched.
                    EXPECT_FALSE(t.theStage().renaming());
                    EXPECT_TRUE(t.theStage().folderID());
                }},
        KeyCase{"otherKeysGoToTheTitle", [](KeyCommands& t) { t.openTools(Stage::Input::pointer, Stage::Rename::start); },
                Qt::Key_Left, kCommand, "", false, [](KeyCommands& t) { EXPECT_TRUE(t.theStage().renaming()); }},
        KeyCase{"aFocusedTitleIsARename",
                [](KeyCommands& t) {
                    // Brings about a title that has the focus with no rename running, by starting
                    // one, ending it and then focusing the title again.
                    t.openTools(Stage::Input::pointer, Stage::Rename::start);
                    t.theStage().finishRename(Stage::RenameEnd::commit);
                    t.theStage().folderTitle()->setFocus();
                    // The line edit is shown through a graphics item, so the focus is given to the
                    // item in the scene as well as to the widget.
                    t.theStage().folderTitleView()->childItems().first()->setFocus();
                    // Makes sure the rename seen by the check was started by the key and not left
                    // over from the setup.
                    ASSERT_FALSE(t.theStage().renaming());
                },
                Qt::Key_Tab, {}, "\t", false, [](KeyCommands& t) { EXPECT_TRUE(t.theStage().renaming()); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Sets up everything Escape can undo at once, then expects one thing to go with each press: the
// rename, editing mode, the folder, the search text, and last the stage itself.
TEST_F(StageKeys, EscapeStepsBackOneThingAtATime)
{
    startKeys();
    // Has to be silent and come before the folder is opened: text the stage knew of would put
    // results on the board, and its first tile would no longer be the folder.
    searchSilently("Ap");
    openTools(Stage::Input::pointer, Stage::Rename::start);
    stage->setEditing(true);
    stage->folderTitle()->setText("Half typed");
    ASSERT_TRUE(stage->renaming());
    key(Qt::Key_Escape);
    EXPECT_FALSE(stage->renaming());
    EXPECT_EQ(stage->folderTitle()->text(), "Tools") << "the old title is back";
    EXPECT_TRUE(stage->editing());
    key(Qt::Key_Escape);
    EXPECT_FALSE(stage->editing());
    EXPECT_TRUE(stage->folderID());
    key(Qt::Key_Escape);
    EXPECT_FALSE(stage->folderID());
    EXPECT_EQ(searchText(), "Ap");
    key(Qt::Key_Escape);
    EXPECT_EQ(searchText(), "");
    // Four presses have gone by without a dismissal, since each had something else to undo.
    EXPECT_TRUE(host.calls.isEmpty());
    // Command-W is the same step.
    key(Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(host.calls, QStringList{"dismiss"});
    // The half-typed title must not have reached the library either; Escape drops it instead of
    // committing it.
    EXPECT_EQ(library->file().layout.grid.pages.first().first().title, "Tools");
}

// A single space does not count as searching, but it is text in the field. The step back has to go
// by the text; going by `isSearching` it would dismiss the stage with the space still there.
TEST_F(StageKeys, WhiteSpaceIsSearchTextToClear)
{
    startKeys();
    search(" ");
    ASSERT_FALSE(stage->isSearching());
    stage->escapeStep();
    EXPECT_EQ(searchText(), "");
    EXPECT_TRUE(host.calls.isEmpty());
}

// One move of the selection over pages of given sizes. `delta` is 7 or -7 for a row and 1 or -1
// for a tile; a missing index stands for no selection.
struct FocusCase {
    const char* name;
    QList<int> pageSizes;
    int page;
    std::optional<int> selected; // index on the page
    int delta;
    int wantedPage;
    std::optional<int> wanted; // index on the wanted page
};

class FocusMoves : public StageKeys, public ::testing::WithParamInterface<FocusCase> {};

// Deals numbered apps out to the pages in order, so that a page and an index name exactly one
// tile, then makes one move and compares the page and the selected ID.
TEST_P(FocusMoves, WithinAndAcrossPages)
{
    const FocusCase& c = GetParam();
    QList<QList<Tile>> grid;
    int total = 0;
    for (const int size : c.pageSizes)
        total += size;
    const QList<Tile> apps = addApps(total);
    int next = 0;
    for (const int size : c.pageSizes) {
        grid.append(apps.mid(next, size));
        next += size;
    }
    // The library is started with the same apps, and the board is then given the grid directly so
    // that pages of size 0 remain.
    start(fileWith(grid));
    makeStage();
    stage->show(nullptr);
    // Empty pages come and go with drags; the library keeps none.
    stage->board()->display(grid, c.page, std::nullopt, QString());
    // The index must exist on the starting page, as `at` asserts its range; a case on an empty
    // page therefore has no selection.
    if (c.selected)
        stage->board()->setActiveID(grid.at(c.page).at(*c.selected).id);
    stage->moveFocus(c.delta);
    EXPECT_EQ(stage->board()->page(), c.wantedPage);
    const std::optional<QString> wanted = c.wanted ? std::optional(grid.at(c.wantedPage).at(*c.wanted).id) : std::nullopt;
    EXPECT_EQ(stage->board()->activeID(), wanted);
}

// Going up from index 3 gives -4, so the move enters the previous page's last row in column 3.
// With 35 tiles that row starts at 28, giving 31; with 30 tiles 31 does not exist and the last
// tile, 29, is taken. Going down from index 5 of 10 gives 12, past the end, so column 5 of the
// next page is wanted, or index 2 if it has only 3 tiles.
INSTANTIATE_TEST_SUITE_P(
    Cases, FocusMoves,
    ::testing::Values(
        // 7 columns. Down from index 5 of a page of 10 crosses to the next page in the same column.
        FocusCase{"downCrossesKeepingTheColumn", {10, 35}, 0, 5, 7, 1, 5},
        FocusCase{"downClampsToTheNextPagesLastTile", {10, 3}, 0, 5, 7, 1, 2},
        FocusCase{"downFromIndex2", {10, 35}, 0, 2, 7, 0, 9},
        FocusCase{"upCrossesIntoTheLastRow", {30, 35, 35}, 1, 3, -7, 0, 29},
        FocusCase{"upKeepsTheColumnInAFullLastRow", {35, 35}, 1, 3, -7, 0, 31},
        FocusCase{"rightFromTheLastCrossesToTheFirst", {35, 35}, 0, 34, 1, 1, 0},
        FocusCase{"leftFromTheFirstCrossesToTheLast", {35, 12}, 1, 0, -1, 0, 34},
        FocusCase{"noSelectionForwardsTakesTheFirst", {35}, 0, std::nullopt, 7, 0, 0},
        FocusCase{"noSelectionBackwardsTakesTheLast", {20}, 0, std::nullopt, -1, 0, 19},
        FocusCase{"pastTheLastPageStaysOnItsLastTile", {35, 4}, 1, 2, 7, 1, 3},
        FocusCase{"beforeTheFirstPageStaysOnItsFirstTile", {35}, 0, 3, -7, 0, 0},
        FocusCase{"anEmptyNextPageIsNotEntered", {35, 0}, 0, 34, 1, 0, 34},
        // As written, an empty previous page would give index −1; the selection stays instead.
        FocusCase{"anEmptyPreviousPageIsNotEntered", {0, 35}, 1, 0, -1, 1, 0},
        FocusCase{"anEmptyPageHasNothingToSelect", {0, 35}, 0, std::nullopt, 1, 0, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The steps run on one stage, each starting from the state the one before it left, so their order
// matters and a step can't be moved alone.
TEST_F(StageKeys, OptionAloneHoldsEditingMode)
{
    startKeys();
    const struct Step {
        QEvent::Type type;
        int key;
        Qt::KeyboardModifiers before;
        // `editing` and `optionHeld` are what is expected after the event, while `before` is what
        // the event reports.
        bool editing;
        bool optionHeld;
    } steps[] = {
        {QEvent::KeyPress, Qt::Key_Alt, {}, true, true},
        {QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier, false, false},
        // Option with Shift enters nothing.
        {QEvent::KeyPress, Qt::Key_Shift, {}, false, false},
        {QEvent::KeyPress, Qt::Key_Alt, Qt::ShiftModifier, false, false},
        {QEvent::KeyRelease, Qt::Key_Alt, Qt::ShiftModifier | Qt::AltModifier, false, false},
        {QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier, false, false},
        // Shift pressed while Option holds editing mode changes nothing; letting Option go ends it.
        {QEvent::KeyPress, Qt::Key_Alt, {}, true, true},
        {QEvent::KeyPress, Qt::Key_Shift, Qt::AltModifier, true, true},
        {QEvent::KeyRelease, Qt::Key_Shift, Qt::AltModifier | Qt::ShiftModifier, true, true},
        {QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier, false, false},
        // AltGr is no Option.
        {QEvent::KeyPress, Qt::Key_AltGr, {}, false, false},
        {QEvent::KeyRelease, Qt::Key_AltGr, Qt::GroupSwitchModifier, false, false},
    };
    // The steps have no names, so a failure is told by its position in the table, counted from 0.
    int index = 0;
    for (const Step& step : steps) {
        modifier(step.type, step.key, step.before);
        EXPECT_EQ(stage->editing(), step.editing) << "step " << index;
        EXPECT_EQ(stage->optionHeld(), step.optionHeld) << "step " << index;
        ++index;
    }
}

TEST_F(StageKeys, OptionLeavesALongPressAloneAndWaitsForTheSearch)
{
    startKeys();
    // Editing mode is on before Option is touched, so Option did not start it and its release must
    // not end it.
    stage->setEditing(true);
    modifier(QEvent::KeyPress, Qt::Key_Alt, {});
    modifier(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
    EXPECT_TRUE(stage->editing()) << "editing mode from a long press stays";
    stage->setEditing(false);
    search("A");
    modifier(QEvent::KeyPress, Qt::Key_Alt, {});
    EXPECT_FALSE(stage->editing()) << "not while searching";
    stage->setDialog(true);
    // With the search reset, the dialog alone is left to keep Option from starting editing mode.
    stage->search()->reset(true);
    modifier(QEvent::KeyPress, Qt::Key_Alt, {});
    EXPECT_FALSE(stage->editing()) << "not during a dialog";
}

// Here the keys are sent as events and not to `intercept`, so what happens to a key the stage does
// not consume is tested too.
TEST_F(StageKeys, KeysTypedOnTheWindowGoThroughTheStageFirst)
{
    startKeys();
    openTools();
    // The field is not being edited yet, so the letter can reach it only by way of the stage.
    ASSERT_FALSE(stage->search()->hasFieldEditor());
    EXPECT_TRUE(stage->hasFocus());
    EXPECT_EQ(QApplication::focusWidget(), stage.get());
    // A letter in an open folder closes it and lands in the search.
    key(Qt::Key_A);
    EXPECT_FALSE(stage->folderID());
    EXPECT_EQ(searchText(), "a");
    EXPECT_TRUE(stage->isSearching());
    // Return activates the first result once: the field's own Return never sees the key.
    key(Qt::Key_Return);
    // Comparing the whole list also catches a second launch, which would come from the field
    // handling the same Return again.
    EXPECT_EQ(host.calls, QStringList{"launch " + id(1)});
    // Tab moves the selection, not the keyboard focus.
    key(Qt::Key_Tab);
    // The two hold together: the stage remains the focused widget while the field inside it is the
    // one being edited.
    EXPECT_TRUE(stage->hasFocus());
    EXPECT_TRUE(stage->search()->hasFieldEditor());
    // Arrows never type; Backspace edits the search.
    key(Qt::Key_Right);
    key(Qt::Key_Backspace);
    EXPECT_EQ(searchText(), "");
    // Command-Z undoes the field's typing while it holds text.
    key(Qt::Key_A);
    // The stage does not consume this key while there is search text, so it goes on to the field,
    // whose own undo removes the letter.
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(searchText(), "");
}

// Left leads onwards in Arabic, both for pages with Command and for single tiles: from app 5 it
// selects app 6, where English would go to app 4.
TEST_F(StageKeys, CommandKeysInARightToLeftLanguageTurnTheOtherWay)
{
    startKeys(Language::arabic);
    EXPECT_TRUE(intercept(Qt::Key_Left, Qt::ControlModifier));
    EXPECT_EQ(stage->board()->page(), 1);
    EXPECT_TRUE(intercept(Qt::Key_Right, Qt::ControlModifier));
    EXPECT_EQ(stage->board()->page(), 0);
    stage->board()->setActiveID(id(5));
    EXPECT_TRUE(intercept(Qt::Key_Left));
    EXPECT_EQ(stage->board()->activeID(), id(6));
}

TEST_F(StageKeys, ReturnInTheSearchFieldActivatesTheSelectedOrTheFirstResult)
{
    startKeys();
    search("App 1");
    // A copy, so the IDs can still be compared after the board has gone on to show something else.
    const QList<Tile> results = stage->board()->current();
    ASSERT_GE(results.size(), 3);
    EXPECT_EQ(stage->board()->activeID(), results.first().id);
    // The third result is chosen because the search has already selected the first; launching the
    // first would not show that the selection counts.
    stage->board()->setActiveID(results.at(2).id);
    // Sent to the editor itself, past the stage's window, so this tests the field's own Return.
    QTest::keyClick(stage->search()->editor(), Qt::Key_Return);
    stage->board()->setActiveID(std::nullopt);
    QTest::keyClick(stage->search()->editor(), Qt::Key_Enter);
    // The parentheses around the list are needed, as the preprocessor would otherwise split the
    // macro's arguments at the comma inside the braces.
    EXPECT_EQ(host.calls, (QStringList{"launch " + results.at(2).id, "launch " + results.first().id}));
    // In a folder, its page.
    stage->search()->reset(true);
    // Puts the layout back on the board in place of the results, so that its first tile is the
    // folder again.
    stage->reload();
    openTools();
    stage->submit();
    EXPECT_EQ(host.calls.last(), "launch " + id(1));
}

}
