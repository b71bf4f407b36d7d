/*
 * Checks the menus of tiles and of the background: which rows they show, and what choosing a row
 * does to the library, the stage and the settings. The row tests describe each menu as a table of
 * cases, which TileMenuTest::run plays in English and in Arabic, with a fresh launcher for each
 * case. The other tests start the launcher themselves, trigger an item by the titles on its path
 * and look at the state that follows. All of them rely on the page layout of the MenuTest fixture,
 * from which the expected page numbers and places come. The last test compares nothing and saves
 * pictures to look at.
 */
#include "MenuTesting.h"

#include "platform/Symbols.h"
#include "settings/SettingsNavigation.h"
#include "shell/Menus.h"
#include "view/PassiveLabel.h"

#include <QFileInfo>
#include <QIcon>
#include <QSignalSpy>
#include <QTest>

namespace tessera::test {

namespace {

// The functions are called only once the case's launcher runs, because folder identifiers and
// catalog entries are not known earlier.
struct TileCase {
    const char* name;
    // May be empty; run checks that before calling it.
    std::function<void(MenuTest&)> prepare;
    // Asked after prepare, so it sees the changed library; no tile stands for the background.
    std::function<std::optional<Tile>(MenuTest&)> tile;
    std::function<void(Rows&, MenuTest&)> expected;
};

}

class TileMenuTest : public MenuTest {
public:
    // Starts anew for each case in each language, so that an edit or a search from one case cannot
    // show in the next.
    void run(const std::vector<TileCase>& cases)
    {
        for (const Language given : {Language::english, Language::arabic}) {
            for (const TileCase& test : cases) {
                SCOPED_TRACE(testing::Message() << test.name << " in " << given.rawValue().toStdString());
                start(given);
                if (test.prepare)
                    test.prepare(*this);
                // Takes the titles and the direction mark of each row from the language, so one
                // table serves both languages.
                Rows expected(given);
                test.expected(expected, *this);
                EXPECT_EQ(menuRows(*menu(test.tile(*this))), expected.rows);
            }
        }
    }
};

// The helpers below write the groups of rows that the cases share, and each case strings them
// together in menu order. A row that does not apply must be missing altogether, not disabled.
TEST_F(TileMenuTest, ApplicationTilesShowWhatAppliesToThem)
{
    // The numbers are the pages on offer, counted from 1 as the titles show them; the row for a
    // new page always closes the submenu.
    const auto pages = [](Rows& rows, std::initializer_list<int> numbers) {
        rows.item(0, Message::moveToPage, QStringLiteral("on image submenu"));
        for (const int number : numbers)
            rows.item(1, rows.page(number), QStringLiteral("on"));
        rows.item(1, Message::newPage, QStringLiteral("on image"));
    };
    const auto head = [](Rows& rows) {
        rows.item(0, Message::open, QStringLiteral("on image")).item(0, Message::showInFinder, QStringLiteral("on image"));
    };
    // Names the folders on offer. A case without any leaves the call out, since the submenu itself
    // is then missing.
    const auto folders = [](Rows& rows, std::initializer_list<const char*> titles) {
        rows.item(0, Message::moveToFolder, QStringLiteral("on image submenu"));
        for (const char* title : titles)
            rows.item(1, QString::fromLatin1(title), QStringLiteral("on"));
    };
    const auto hide = [](Rows& rows) { rows.separator().item(0, Message::hideApp, QStringLiteral("on image")); };
    run({
        {"on page 2 of 3, not removable (as a system application)", {}, [](MenuTest& t) { return std::optional(t.tile(MenuTest::sample(16))); },
         [&](Rows& rows, MenuTest&) {
             // Sample 16 is the second tile of page 2, so pages 1 and 3 remain on offer.
             head(rows);
             rows.separator().item(0, Message::changeNameMenu, QStringLiteral("on image"));
             folders(rows, {"Alpha", "Beta"});
             pages(rows, {1, 3});
             hide(rows);
         }},
        {"inside a folder", {}, [](MenuTest& t) { return std::optional(t.tile(MenuTest::sample(0))); },
         [&](Rows& rows, MenuTest&) {
             head(rows);
             rows.separator()
                 .item(0, Message::changeNameMenu, QStringLiteral("on image"))
                 .item(0, Message::moveOut, QStringLiteral("on image"));
             // Sample 0 is in Alpha, which leaves only Beta.
             folders(rows, {"Beta"});
             // Page 1 is on offer although Alpha lies there: the application is inside the folder
             // and not on the page itself.
             pages(rows, {1, 2, 3});
             hide(rows);
         }},
        {"the only folder is its own",
         [](MenuTest& t) {
             // The identifier has to be looked up by title in the running library, before the
             // change takes the folder away.
             const QString beta = t.folder(QStringLiteral("Beta")).id;
             // Page 1 holds ten applications and two folders. With Beta replaced by its two
             // members that makes 13 tiles, one over the capacity passed here.
             t.library().update([&beta](ArrangementState& state) { state.grid.dissolve(beta, kCapacity); });
         },
         [](MenuTest& t) { return std::optional(t.tile(MenuTest::sample(0))); },
         [&](Rows& rows, MenuTest&) {
             // No folder submenu follows: Alpha is the only folder left, and the application is
             // already in it.
             head(rows);
             rows.separator()
                 .item(0, Message::changeNameMenu, QStringLiteral("on image"))
                 .item(0, Message::moveOut, QStringLiteral("on image"));
             pages(rows, {1, 2, 3});
             hide(rows);
         }},
        {"three copies, none removable", {},
         [](MenuTest& t) { return std::optional(t.tile(kCopies)); },
         [&](Rows& rows, MenuTest& t) {
             head(rows);
             rows.item(0, Message::installedCopies, QStringLiteral("on image submenu"));
             // The expected rows follow the order of the catalog entry, so the case does not fix
             // that order itself, only that the menu keeps it and checks the first copy.
             const AppEntry entry = t.library().catalog().value(kCopies);
             for (const AppCopy& copy : entry.copies) {
                 // Only the last suffix goes, so Copies Beta.app with version 3.0 gives the title
                 // "Copies Beta  3.0", with two spaces between.
                 const QString file = QFileInfo(copy.url.path()).completeBaseName();
                 rows.item(1, file + QStringLiteral("  ") + copy.version,
                           copy.url == entry.copies.first().url ? QStringLiteral("on checked") : QStringLiteral("on"));
             }
             rows.separator().item(0, Message::changeNameMenu, QStringLiteral("on image"));
             folders(rows, {"Alpha", "Beta"});
             pages(rows, {1, 2});
             // No Trash row follows, although Copies Old.app lies in the same folder as the
             // removable application of the next case.
             hide(rows);
         }},
        {"one copy in the home's Applications, removable", {}, [](MenuTest& t) { return std::optional(t.tile(kRemovable)); },
         [&](Rows& rows, MenuTest&) {
             head(rows);
             rows.separator().item(0, Message::changeNameMenu, QStringLiteral("on image"));
             folders(rows, {"Alpha", "Beta"});
             // The application is on page 3, behind samples 27 to 29.
             pages(rows, {1, 2});
             hide(rows);
             // The Trash row comes right after the one for hiding, in the same group.
             rows.item(0, Message::moveToTrashMenu, QStringLiteral("on image"));
         }},
        {"while searching",
         [](MenuTest& t) {
             MenuTest& test = t;
             // Searches for the label the library shows, which is right in either language.
             test.search(test.library().label(MenuTest::sample(16)));
         },
         [](MenuTest& t) { return std::optional(t.tile(MenuTest::sample(16))); },
         [&](Rows& rows, MenuTest&) {
             // Searching adds only the row that locates the tile. The pages on offer stay 1 and 3,
             // since they follow from the tile's place in the layout and not from the results.
             head(rows);
             rows.item(0, Message::locate, QStringLiteral("on image"))
                 .separator()
                 .item(0, Message::changeNameMenu, QStringLiteral("on image"));
             folders(rows, {"Alpha", "Beta"});
             pages(rows, {1, 3});
             hide(rows);
         }},
        {"not in the catalog", {}, [](MenuTest&) { return std::optional(Tile::app(QStringLiteral("com.tessera.menu.gone"))); },
         [&](Rows& rows, MenuTest&) {
             // Without a catalog entry the rows for showing the file, changing the name and moving
             // to a folder are missing. The identifier is on no page, so all three pages are on
             // offer.
             rows.item(0, Message::open, QStringLiteral("on image"));
             pages(rows, {1, 2, 3});
             hide(rows);
         }},
    });
}

TEST_F(TileMenuTest, FolderTilesAndTheBackground)
{
    // The whole background menu. Only the editing row and the flags of undo and redo differ
    // between the cases; the other rows must be there and enabled in each.
    const auto background = [](Rows& rows, const char* editing, Message editingTitle, const char* undo, const char* redo) {
        rows.item(0, editingTitle, QString::fromLatin1(editing))
            .item(0, Message::arrangeBy, QStringLiteral("on image submenu"));
        // The order of the modes is part of what is checked.
        for (const Message mode :
             {Message::systemAppsFirst, Message::sortName, Message::dateAdded, Message::recent, Message::mostUsed})
            rows.item(1, mode, QStringLiteral("on"));
        // The shortcuts are expected even on disabled rows.
        rows.item(0, Message::undoLayout, QString::fromLatin1(undo), QStringLiteral("Ctrl+Z"))
            .item(0, Message::redo, QString::fromLatin1(redo), QStringLiteral("Ctrl+Shift+Z"))
            .separator()
            .item(0, Message::refreshApps, QStringLiteral("on image"), QStringLiteral("Ctrl+R"))
            .item(0, Message::settingsMenu, QStringLiteral("on image"), QStringLiteral("Ctrl+,"))
            .item(0, Message::aboutProduct, QStringLiteral("on image"))
            .separator()
            .item(0, Message::quitProduct, QStringLiteral("on image"), QStringLiteral("Ctrl+Q"));
    };
    run({
        {"a folder tile", {}, [](MenuTest& t) { return std::optional(t.folder(QStringLiteral("Alpha"))); },
         [](Rows& rows, MenuTest&) {
             // Alpha is on page 1, so pages 2 and 3 are on offer. A folder has no rows for hiding
             // it or moving it into another folder.
             rows.item(0, Message::open, QStringLiteral("on image"))
                 .item(0, Message::rename, QStringLiteral("on image"))
                 .item(0, Message::moveToPage, QStringLiteral("on image submenu"))
                 .item(1, rows.page(2), QStringLiteral("on"))
                 .item(1, rows.page(3), QStringLiteral("on"))
                 .item(1, Message::newPage, QStringLiteral("on image"))
                 .separator()
                 .item(0, Message::dissolve, QStringLiteral("on image"));
         }},
        {"the background, history empty", {}, [](MenuTest&) { return std::optional<Tile>(); },
         [&](Rows& rows, MenuTest&) { background(rows, "on image", Message::editApps, "off image", "off image"); }},
        {"the background while searching and editing, after an edit",
         [](MenuTest& t) {
             MenuTest& test = t;
             // Any change made through update will do here; it gives undo something to take back,
             // while redo stays off.
             test.library().update([](ArrangementState& state) { state.aliases.insert(kRemovable, QStringLiteral("Gone")); });
             test.stage().setEditing(true);
             // Searching disables the editing row, but its title still shows that editing is on.
             test.search(QStringLiteral("a"));
         },
         [](MenuTest&) { return std::optional<Tile>(); },
         [&](Rows& rows, MenuTest&) { background(rows, "off image", Message::doneEditing, "on image", "off image"); }},
        {"the background after an undo",
         [](MenuTest& t) {
             MenuTest& test = t;
             test.library().update([](ArrangementState& state) { state.aliases.insert(kRemovable, QStringLiteral("Gone")); });
             // Takes back the only change, so undo goes off and redo comes on.
             test.library().undo();
         },
         [](MenuTest&) { return std::optional<Tile>(); },
         [&](Rows& rows, MenuTest&) { background(rows, "on image", Message::editApps, "off image", "on image"); }},
    });
}

// An arrow that points backward in English must point the other way in Arabic, so the two items
// swap their pictures.
TEST_F(MenuTest, TheUndoAndRedoArrowsTurnWithTheReadingDirection)
{
    // Icons cannot be compared with each other, so their pixels are.
    const auto picture = [](const QIcon& icon) { return icon.pixmap(QSize(16, 16)).toImage(); };
    const QImage backward = picture(Symbols::icon(u"arrow.uturn.backward", Menus::kSymbolSize, Menus::kItemWeight));
    const QImage forward = picture(Symbols::icon(u"arrow.uturn.forward", Menus::kSymbolSize, Menus::kItemWeight));
    // If the two symbols looked alike, the checks below would pass whichever one an item used.
    ASSERT_NE(backward, forward);
    const struct {
        Language language;
        QImage undo;
        QImage redo;
    } cases[] = {{Language::english, backward, forward}, {Language::arabic, forward, backward}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language.rawValue().toStdString());
        start(c.language);
        const std::unique_ptr<QMenu> background = menu(std::nullopt);
        const Language language = c.language;
        // Hides the fixture's free function of the same name, and looks only at the top level of
        // the menu.
        const auto find = [&](Message message) -> QAction* {
            for (QAction* action : background->actions())
                if (action->text() == language(message))
                    return action;
            return nullptr;
        };
        QAction* undo = find(Message::undoLayout);
        QAction* redo = find(Message::redo);
        // The pointers belong to the menu held above and are read only while it lives.
        ASSERT_TRUE(undo && redo);
        EXPECT_EQ(picture(undo->icon()), c.undo);
        EXPECT_EQ(picture(redo->icon()), c.redo);
    }
}

TEST_F(MenuTest, ACopyShowsItsPath)
{
    start(Language::english);
    // The menu is held in a variable because its submenu and items are used until the end of the
    // test.
    const std::unique_ptr<QMenu> shown = menu(tile(kCopies));
    const AppEntry entry = library().catalog().value(kCopies);
    const QAction* copies = find(*shown, {language()(Message::installedCopies)});
    ASSERT_TRUE(copies && copies->menu());
    const QList<QAction*> items = copies->menu()->actions();
    ASSERT_EQ(items.size(), 3);
    // Item i must stand for copy i of the catalog entry; its path is what tells apart copies that
    // share a name.
    for (qsizetype i = 0; i < items.size(); ++i)
        EXPECT_EQ(items.at(i)->toolTip(), entry.copies.at(i).url.path());
    // A QMenu shows no tool tips unless told to, so setting them on the items is not enough.
    EXPECT_TRUE(copies->menu()->toolTipsVisible());
}

TEST_F(MenuTest, ItemsMoveTilesWhereTheTablesSay)
{
    // Exactly one of place and folder is set in each row.
    struct Move {
        const char* name;
        QString id;
        QStringList path;
        // Where the tile is after the move: a page and an index, or the title of the folder that holds it.
        std::optional<TilePlace> place;
        QString folder;
    };
    start(Language::english);
    const Language english = Language::english;
    const QString out = english(Message::moveOut);
    const QString toPage = english(Message::moveToPage);
    const QString toFolder = english(Message::moveToFolder);
    // Places count from 0, while the page titles count from 1. Alpha is at index 10 of page 1, so
    // a member moved out lands at 11. Page 3 has five tiles, at 0 to 4, so the next one gets 5. On
    // the full page 1 the newcomer takes index 11, the last place, and a new page after the three
    // gets page index 3.
    const std::vector<Move> moves = {
        {"out of its folder, right after it", sample(0), {out}, TilePlace{0, 11}, {}},
        {"into a folder, at its end", sample(16), {toFolder, QStringLiteral("Beta")}, std::nullopt, QStringLiteral("Beta")},
        {"to a page, after its last tile", sample(16), {toPage, english(Message::page, 3)}, TilePlace{2, 5}, {}},
        {"to a full page, as its last tile", sample(27), {toPage, english(Message::page, 1)}, TilePlace{0, kCapacity - 1}, {}},
        {"to a new page", sample(16), {toPage, english(Message::newPage)}, TilePlace{3, 0}, {}},
    };
    for (const Move& move : moves) {
        SCOPED_TRACE(move.name);
        // Each move begins from the untouched layout, as the expected places assume; the undo
        // history starts empty as well.
        start(Language::english);
        choose(*menu(tile(move.id)), move.path);
        const Grid& grid = library().file().layout.grid;
        if (move.place) {
            EXPECT_EQ(grid.location(move.id), move.place);
        } else {
            const std::optional<Tile> parent = grid.parent(move.id);
            // Stops here when the tile is in no folder, before the parent is read.
            ASSERT_TRUE(parent);
            EXPECT_EQ(parent->title, move.folder);
            EXPECT_EQ(parent->children.last(), move.id);
        }
        // Taking the tile out of its old place and putting it into the new one must be undone in a
        // single step.
        EXPECT_EQ(library().undoStack().size(), 1) << "one undoable change";
    }
}

TEST_F(MenuTest, ArrangingClosesTheFolderShowsThePageZeroAndTellsSo)
{
    start(Language::english);
    // The launcher was started in the background, so the stage has to be presented before a folder
    // can open on it.
    presentAndSettle();
    stage().openFolder(folder(QStringLiteral("Alpha")), Stage::Input::pointer, Stage::Rename::none);
    // Moves away from page 0, or the checks for page 0 below could pass without the menu doing
    // anything.
    stage().setLastPage(2);
    // For the same reason the folder must really be open before the menu is to close it.
    ASSERT_TRUE(stage().folderID());
    choose(*menu(std::nullopt), {language()(Message::arrangeBy), language()(Message::sortName)});
    EXPECT_FALSE(stage().folderID());
    EXPECT_EQ(stage().lastPage(), 0);
    EXPECT_EQ(stage().board()->page(), 0);
    EXPECT_EQ(stage().noticeLabel()->text(), language()(Message::arrangedNotice));
    // Closing the folder and changing the page add nothing to the history; only the arrangement
    // does.
    EXPECT_EQ(library().undoStack().size(), 1);
}

// An icon that is in memory comes back within the call itself, and one that must be drawn comes
// later. The test uses this difference to see whether the cache is empty.
TEST_F(MenuTest, RefreshingEmptiesTheIconCacheBeforeTheScan)
{
    start(Language::english);
    const AppEntry entry = library().catalog().value(sample(5));
    bool arrived = false;
    stage().icons().icon(entry, IconVault::Visibility::onScreen, [&](const QImage&) { arrived = true; });
    // Runs the event loop while waiting, as the first icon is delivered from there.
    ASSERT_TRUE(QTest::qWaitFor([&] { return arrived; }, 20000));
    bool atOnce = false;
    stage().icons().icon(entry, IconVault::Visibility::onScreen, [&](const QImage&) { atOnce = true; });
    // Shows that the cache does hold the icon; otherwise the last check would prove nothing.
    ASSERT_TRUE(atOnce) << "the icon is in memory";

    // The scan at the start blocks another one for a while. The test clock is moved just past that
    // time, so that the refresh really scans.
    clock.advance(Library::kBlockAfterScan + 1);
    choose(*menu(std::nullopt), {language()(Message::refreshApps)});
    EXPECT_TRUE(library().scanning());
    atOnce = false;
    // Asked while the scan is still running, so an empty cache here means that it was emptied
    // first and not as a result of the scan.
    stage().icons().icon(entry, IconVault::Visibility::onScreen, [&](const QImage&) { atOnce = true; });
    EXPECT_FALSE(atOnce) << "the icon is drawn anew";
}

// Three menus lead to the same tab, and each must leave the selection alone when the tab is
// already shown.
TEST_F(MenuTest, AboutItemsSelectTheAboutTabOnlyWhenItIsNotSelected)
{
    start(Language::english);
    const QString about = language()(Message::aboutProduct);
    SettingsNavigation& navigation = launcher->navigation();
    // Counts the signals, because choosing the tab a second time would leave the same selected
    // value either way.
    QSignalSpy changes(&navigation, &SettingsNavigation::selectedChanged);
    // The functions build or look up their menu at each call, so the second choice does not reuse
    // an item from the first.
    const std::vector<std::pair<const char*, std::function<void()>>> items = {
        {"the background menu", [&] { choose(*menu(std::nullopt), {about}); }},
        {"the status item's menu", [&] { choose(*launcher->dockMenu(), {about}); }},
        {"the main menu", [&] { find(*launcher->mainMenu()->bar()->actions().first()->menu(), {about})->trigger(); }},
    };
    for (const auto& [name, chooseAbout] : items) {
        SCOPED_TRACE(name);
        // Starts from another tab, so that the first choice is a real change; the signal that this
        // line may cause is cleared right after.
        navigation.setSelected(PreferenceTab::general);
        changes.clear();
        chooseAbout();
        EXPECT_EQ(navigation.selected(), PreferenceTab::about);
        EXPECT_EQ(changes.size(), 1);
        chooseAbout();
        EXPECT_EQ(changes.size(), 1) << "already selected";
    }
}

TEST_F(MenuTest, PicturesOfTheMenus)
{
    // Our own glyphs, not the fixture's squares.
    QIcon::setThemeSearchPaths({});
    // The code becomes part of the file name, as in menu-background-en and menu-tile-de; a
    // language and kind listed twice would overwrite its own picture.
    const struct {
        Language language;
        const char* code;
        bool background;
    } pictures[] = {
        {Language::english, "en", true}, {Language::arabic, "ar", true}, {Language::english, "en", false},
        {Language::arabic, "ar", false}, {Language::german, "de", false},
    };
    for (const auto& picture : pictures) {
        start(picture.language);
        // Sample 0 is inside a folder, so its menu also has the row for moving it out.
        const std::unique_ptr<QMenu> shown = menu(picture.background ? std::nullopt : std::optional(tile(sample(0))));
        save(*shown, QStringLiteral("menu-%1-%2").arg(picture.background ? QStringLiteral("background") : QStringLiteral("tile"),
                                                       QString::fromLatin1(picture.code)));
        // The submenu is grabbed on its own, because a picture of the menu does not include it. It
        // belongs to the menu held above.
        if (!picture.background)
            save(*find(*shown, {picture.language(Message::moveToPage)})->menu(),
                 QStringLiteral("menu-tile-pages-%1").arg(QString::fromLatin1(picture.code)));
    }
}

}
