/*
 * Checks the launcher's menus: the dock menu, the main menu bar and the status item with its menu.
 * A menu is flattened into text rows and compared with rows built from the same messages in the
 * language under test, so order, state, shortcuts and direction are checked together. start()
 * brings up a launcher over a library the test may edit first; later changes go through library(),
 * and the same launcher is looked at again. Items are triggered and aboutToShow is emitted by
 * hand, so no menu has to open on the screen.
 */
#include "MenuTesting.h"

#include "model/NameCollator.h"
#include "settings/SettingsNavigation.h"
#include "shell/LauncherPanel.h"
#include "shell/SettingsWindow.h"
#include "updater/UpdateController.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

namespace tessera::test {
namespace {

// The first level of the status item's menu.
QStringList dockRows(const Language& language, bool menuBar)
{
    // The flags have to stand in the order in which menuRows() writes them: "on" or "off", then
    // "image", then "submenu".
    Rows expected(language);
    expected.item(0, Message::showLauncher, QStringLiteral("on image"))
        .item(0, Message::allApps, QStringLiteral("on image submenu"))
        .item(0, Message::recent, QStringLiteral("on image submenu"))
        .separator()
        .item(0, Message::settingsMenu, QStringLiteral("on image"))
        .item(0, Message::aboutProduct, QStringLiteral("on image"))
        .item(0, Message::checkUpdates, QStringLiteral("on image"));
    // Quit is listed only while the status item is on, and unlike the others it carries no image.
    if (menuBar)
        expected.item(0, Message::quitProduct, QStringLiteral("on"));
    return expected.rows;
}

}

TEST_F(MenuTest, TheDockMenuListsTheLayoutsApplicationsAndTheRecentOnes)
{
    for (const Language given : {Language::english, Language::arabic}) {
        for (const bool menuBar : {false, true}) {
            SCOPED_TRACE(testing::Message() << given.rawValue().toStdString() << (menuBar ? " with" : " without")
                                            << " the status item");
            // Each pass starts a launcher of its own, so both languages are seen with and without
            // the status item.
            start(given, [menuBar](LibraryFile& file) { file.settings.menuBar = menuBar; });
            const std::unique_ptr<QMenu> dock = launcher->dockMenu();
            EXPECT_EQ(topLevel(menuRows(*dock)), dockRows(given, menuBar));

            // Every application of the layout by its label, the alias first; equal labels in grid order.
            const QList<QAction*> all = find(*dock, {given(Message::allApps)})->menu()->actions();
            // With kSamples at 30 this is 32 items. It is an ASSERT because first() below must not
            // be called on an empty list.
            ASSERT_EQ(all.size(), kSamples + 2);
            EXPECT_EQ(all.first()->text(), QStringLiteral("Aardvark"));
            // Compares each label with the one before it. A result of 0 is allowed, since equal
            // labels may stand side by side.
            for (qsizetype i = 1; i < all.size(); ++i)
                EXPECT_LE(NameCollator::current().compare(all.at(i - 1)->text(), all.at(i)->text()), 0);
            EXPECT_EQ(all.first()->menu(), nullptr);
            // The submenu owns its items, so they are deleted together with it.
            EXPECT_EQ(all.first()->parent(), find(*dock, {given(Message::allApps)})->menu());

            // The ten newest, newest first; the two of the same time by their labels.
            QStringList recent;
            for (const QAction* item : find(*dock, {given(Message::recent)})->menu()->actions())
                recent << item->text();
            // Samples 15 to 24 are the ten expected. The loop adds 15 to 18, then place 3 and the
            // entry after it are given to samples 18 and 19 in label order, and 20 to 24 follow: 4
            // + 1 + 5 = 10.
            QStringList wanted;
            for (const int k : {0, 1, 2, 3})
                wanted << library().label(sample(15 + k));
            QStringList tied{library().label(sample(18)), library().label(sample(19))};
            // These two share one time, so only their labels can decide which comes first.
            if (NameCollator::current().compare(tied.at(0), tied.at(1)) > 0)
                tied.swapItemsAt(0, 1);
            wanted.replace(3, tied.at(0));
            wanted << tied.at(1);
            for (const int k : {5, 6, 7, 8, 9})
                wanted << library().label(sample(15 + k));
            EXPECT_EQ(recent, wanted);
        }
    }
}

TEST_F(MenuTest, TheDockMenuWithoutHistoryOrApplications)
{
    start(Language::english, [](LibraryFile& file) { file.activity.clear(); });
    const std::unique_ptr<QMenu> dock = launcher->dockMenu();
    // The entry is left out altogether, not shown with an empty submenu.
    EXPECT_FALSE(topLevel(menuRows(*dock)).join(u'\n').contains(language()(Message::recent)));
    // The list of all applications comes from the layout, so clearing the activity takes nothing
    // from it.
    EXPECT_EQ(find(*dock, {language()(Message::allApps)})->menu()->actions().size(), kSamples + 2);
}

TEST_F(MenuTest, ApplicationItemsTakeTheirIconsWhenTheyArrive)
{
    start(Language::english);
    std::unique_ptr<QMenu> dock = launcher->dockMenu();
    QMenu* all = find(*dock, {language()(Message::allApps)})->menu();
    // Counts the items that have an icon by now; it is asked again as the icons arrive.
    const auto withIcons = [](const QMenu* menu) {
        const QList<QAction*> items = menu->actions();
        return std::count_if(items.cbegin(), items.cend(), [](const QAction* item) { return !item->icon().isNull(); });
    };
    // Gives a request made too early the chance to deliver its icon, so that the zero below means
    // something.
    QCoreApplication::processEvents();
    EXPECT_EQ(withIcons(all), 0) << "nothing is asked before the submenu opens";
    emit all->aboutToShow();
    // Asked before the event loop runs again: opening the submenu must return while icons are
    // still missing.
    EXPECT_LT(withIcons(all), all->actions().size()) << "nothing waits for an icon";
    ASSERT_TRUE(QTest::qWaitFor([&] { return withIcons(all) == all->actions().size(); }, 20000));

    // Now in memory, the next menu's pictures come as its submenu opens.
    dock = launcher->dockMenu();
    QMenu* recent = find(*dock, {language()(Message::recent)})->menu();
    emit recent->aboutToShow();
    // No waiting here: icons already in memory have to be set while aboutToShow is being handled.
    EXPECT_EQ(withIcons(recent), recent->actions().size());

    // A menu that closed before its icons came is simply gone.
    launcher->stage().icons().reset();
    // With the icons reset, they have to be loaded again, so requests can still be open when the
    // menu is deleted two lines below.
    dock = launcher->dockMenu();
    emit find(*dock, {language()(Message::allApps)})->menu()->aboutToShow();
    dock.reset();
    // Runs the event loop so that late icons can arrive. An answer that touched the deleted items
    // would show up here.
    QTest::qWait(100);
}

TEST_F(MenuTest, TheMainMenuFollowsTheLanguage)
{
    // Builds the rows of the whole bar for one language. Titles and direction depend on the
    // language; the shortcuts stay the same in each.
    const auto expected = [](const Language& given) {
        Rows rows(given);
        const QString dir = given.isRTL() ? QStringLiteral("rtl") : QStringLiteral("ltr");
        rows.rows << QStringLiteral("[Tessera] ") + dir;
        rows.item(1, Message::aboutProduct, QStringLiteral("on"))
            .item(1, Message::checkUpdates, QStringLiteral("on"))
            .separator(1)
            .item(1, Message::settingsMenu, QStringLiteral("on"), QStringLiteral("Ctrl+,"))
            .separator(1)
            .item(1, Message::hideProduct, QStringLiteral("on"), QStringLiteral("Ctrl+H"))
            .item(1, Message::quitProduct, QStringLiteral("on"), QStringLiteral("Ctrl+Q"));
        rows.rows << QStringLiteral("[%1] %2").arg(given(Message::edit), dir);
        // The editing items are off because this menu has not been opened over a focused field,
        // which is what enables Copy in EditingItemsActOnTheFocusedField.
        rows.item(1, Message::undo, QStringLiteral("off"), QStringLiteral("Ctrl+Z"))
            .item(1, Message::redo, QStringLiteral("off"), QStringLiteral("Ctrl+Shift+Z"))
            .separator(1)
            .item(1, Message::cut, QStringLiteral("off"), QStringLiteral("Ctrl+X"))
            .item(1, Message::copy, QStringLiteral("off"), QStringLiteral("Ctrl+C"))
            .item(1, Message::paste, QStringLiteral("off"), QStringLiteral("Ctrl+V"))
            .item(1, Message::selectAll, QStringLiteral("off"), QStringLiteral("Ctrl+A"));
        rows.rows << QStringLiteral("[%1] %2").arg(given(Message::view), dir);
        rows.item(1, Message::toggleLauncher, QStringLiteral("on"))
            .item(1, Message::refreshApps, QStringLiteral("on"), QStringLiteral("Ctrl+R"));
        rows.rows << QStringLiteral("[%1] %2").arg(given(Message::window), dir);
        rows.item(1, Message::close, QStringLiteral("off"), QStringLiteral("Ctrl+W"));
        return rows.rows;
    };
    start(Language::english);
    ASSERT_TRUE(launcher->mainMenu());
    EXPECT_EQ(launcher->mainMenu()->bar()->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(barRows(*launcher->mainMenu()->bar()), expected(Language::english));
    // Goes to Arabic and back, so that a direction or title left over from the right-to-left bar
    // would be found.
    for (const Language next : {Language::arabic, Language::english}) {
        SCOPED_TRACE(next.rawValue().toStdString());
        library().configure([next](Preferences& preferences) { preferences.language = next; });
        // The bar is fetched again after each change and not kept, because a language change
        // installs the main menu anew.
        EXPECT_EQ(launcher->mainMenu()->bar()->layoutDirection(), next.isRTL() ? Qt::RightToLeft : Qt::LeftToRight);
        EXPECT_EQ(barRows(*launcher->mainMenu()->bar()), expected(next));
    }
}

TEST_F(MenuTest, BothUpdateItemsCheckForUpdates)
{
    start(Language::english);
    const QString check = language()(Message::checkUpdates);
    // Both routes end at the same updater. The functions capture by reference and run in the loop
    // below, while the launcher still lives.
    const std::vector<std::pair<const char*, std::function<void()>>> items = {
        {"the main menu", [&] { find(*launcher->mainMenu()->bar()->actions().first()->menu(), {check})->trigger(); }},
        {"the status item's menu", [&] { choose(*launcher->dockMenu(), {check}); }},
    };
    for (const auto& [name, chooseCheck] : items) {
        SCOPED_TRACE(name);
        // The first route leaves the window open. Hiding it and clearing the calls makes the
        // second route prove that it shows the window and activates the application itself.
        if (QWidget* window = launcher->updater().window())
            window->hide();
        application.calls.clear();
        chooseCheck();
        ASSERT_TRUE(launcher->updater().window());
        EXPECT_TRUE(launcher->updater().windowVisible());
        EXPECT_TRUE(application.calls.contains(QStringLiteral("activate")));
        // Its window answers the main menu's shortcuts.
        EXPECT_FALSE(launcher->updater().window()->actions().isEmpty());
    }
}

TEST_F(MenuTest, TheSettingsWindowShowsTheMainMenu)
{
    start(Language::english);
    launcher->showSettings();
    SettingsWindow* window = launcher->settingsWindow();
    ASSERT_TRUE(window);
    for (const Language next : {Language::english, Language::arabic}) {
        SCOPED_TRACE(next.rawValue().toStdString());
        // The first pass keeps English and checks the window as it was opened; the second swaps
        // the bar while the window is open.
        library().configure([next](Preferences& preferences) { preferences.language = next; });
        QMenuBar* bar = launcher->mainMenu()->bar();
        // A bar left behind by the old language would make two children here.
        EXPECT_EQ(window->findChildren<QMenuBar*>(), QList<QMenuBar*>{bar}) << "the bar of the language, alone";
        EXPECT_EQ(bar->layoutDirection(), next.isRTL() ? Qt::RightToLeft : Qt::LeftToRight);
        // The bar's height is added to the window, so the content keeps its own height.
        EXPECT_EQ(window->height(), window->content()->height() + bar->sizeHint().height());
        const QString folder = outputFolder() + QStringLiteral("/shell");
        QDir().mkpath(folder);
        // Leaves a picture of the window for each language in the output folder; the test fails if
        // it cannot be written.
        EXPECT_TRUE(window->grab().save(folder + QStringLiteral("/settings-window-menu-%1.png").arg(next.rawValue())));
    }
}

TEST_F(MenuTest, TheToggleItemWaitsForTheDialog)
{
    start(Language::english);
    // The bar's menus stand in the order product, Edit, View, Window, so index 2 is the one with
    // the toggle.
    QAction* toggle = find(*launcher->mainMenu()->bar()->actions().at(2)->menu(), {language()(Message::toggleLauncher)});
    ASSERT_TRUE(toggle);
    // A trigger under a dialog is dropped, not put off. Had it shown the launcher once the dialog
    // closed, the next trigger would hide it and the check after that would fail.
    stage().setDialog(true);
    toggle->trigger();
    EXPECT_FALSE(launcher->visible());
    stage().setDialog(false);
    toggle->trigger();
    EXPECT_TRUE(launcher->visible());
    // Moves the manual clock past the show animation before toggling back.
    clock.advance(1);
    toggle->trigger();
    EXPECT_FALSE(launcher->visible());
}

TEST_F(MenuTest, EditingItemsActOnTheFocusedField)
{
    start(Language::english);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit(QStringLiteral("typed"), &window);
    layout->addWidget(field);
    // Attaching lets the menu's shortcuts work in this window, which the key press further down
    // relies on.
    launcher->mainMenu()->attach(window);
    window.show();
    window.activateWindow();
    // Qt matches such shortcuts against the active window, so the key press would do nothing
    // before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    field->selectAll();
    QMenu* edit = launcher->mainMenu()->bar()->actions().at(1)->menu();
    // The enabled states are brought up to date as the menu opens. The same actions are looked at
    // again after the second opening, so they must be updated in place.
    emit edit->aboutToShow();
    QAction* copy = find(*edit, {language()(Message::copy)});
    QAction* undo = find(*edit, {language()(Message::undo)});
    EXPECT_TRUE(copy->isEnabled());
    EXPECT_FALSE(undo->isEnabled()) << "nothing typed yet";
    // Emptied first, so that the text found afterwards can only come from the key press.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("typed"));
    // A password field hands nothing out.
    field->setEchoMode(QLineEdit::Password);
    emit edit->aboutToShow();
    EXPECT_FALSE(copy->isEnabled());
}

TEST_F(MenuTest, CtrlQQuitsInOrder)
{
    start(Language::english);
    presentAndSettle();
    LauncherPanel& panel = launcher->panel();
    panel.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    // Drops the calls of the start, so that the first entry checked at the end belongs to the
    // quit.
    hotKeyCalls->clear();

    // The application's own quit, seen as it asks for it.
    class QuitWatch final : public QObject {
    public:
        bool seen = false;
        // Returns false so that the quit event, like the others, still reaches its receiver; the
        // filter only watches.
        bool eventFilter(QObject*, QEvent* event) override
        {
            seen = seen || event->type() == QEvent::Quit;
            return false;
        }
    } watch;
    qApp->installEventFilter(&watch);
    // Queued, so that the key press happens inside exec(), where a quit can end the loop.
    QTimer::singleShot(0, [&] {
        QTest::keyClick(&panel, Qt::Key_Q, Qt::ControlModifier);
        // If the shortcut asked for no quit, the loop is ended with code 1. The test then fails at
        // once instead of hanging in exec().
        if (!watch.seen)
            QCoreApplication::exit(1);
    });
    EXPECT_EQ(QApplication::exec(), 0);
    qApp->removeEventFilter(&watch);
    EXPECT_TRUE(watch.seen);
    // The launcher's quit steps ran: the hot keys went first.
    EXPECT_FALSE(hotKeyCalls->isEmpty());
    // The shortcut is given back before anything else is done with the hot keys.
    EXPECT_TRUE(hotKeyCalls->first().startsWith(QStringLiteral("unregister"))) << hotKeyCalls->join(u',').toStdString();
}

TEST_F(MenuTest, TheStatusItemFollowsThePreference)
{
    start(Language::english);
    EXPECT_EQ(statusItems->live, 0);
    EXPECT_FALSE(launcher->hasStatusItem());
    library().configure([](Preferences& preferences) { preferences.menuBar = true; });
    ASSERT_EQ(statusItems->live, 1);
    EXPECT_EQ(statusItems->item->toolTip, QStringLiteral("Tessera"));
    EXPECT_FALSE(statusItems->item->icon.isNull());
    // Every library change refreshes it; it stays the one item.
    library().update([](ArrangementState& state) { state.aliases.insert(kRemovable, QStringLiteral("Gone")); });
    // `made` counts creations and `live` the items that exist now. Had the refresh replaced the
    // item, `live` would still be 1 but `made` would be 2.
    EXPECT_EQ(statusItems->made, 1);
    EXPECT_EQ(statusItems->live, 1);
    library().configure([](Preferences& preferences) { preferences.menuBar = false; });
    // Turning the preference off removes the item at once, without the event loop running.
    EXPECT_EQ(statusItems->live, 0);
    EXPECT_FALSE(launcher->hasStatusItem());
}

TEST_F(MenuTest, TheStatusItemsClickTogglesAndItsMenuDoesNot)
{
    start(Language::english, [](LibraryFile& file) { file.settings.menuBar = true; });
    ASSERT_TRUE(statusItems->item);
    // A copy, so that the menu and the click handler stay at hand whatever a later refresh does to
    // the shared entry.
    const StatusItemHost::Item item = *statusItems->item;

    // Opening the menu builds it anew and leaves the launcher alone.
    emit item.menu->aboutToShow();
    EXPECT_FALSE(launcher->visible());
    EXPECT_EQ(topLevel(menuRows(*item.menu)), dockRows(Language::english, true));
    // A second opening must give the same rows; items added to the old ones would list each entry
    // twice.
    emit item.menu->aboutToShow();
    EXPECT_EQ(topLevel(menuRows(*item.menu)), dockRows(Language::english, true)) << "built anew, not added to";

    stage().setDialog(true);
    // Calls the handler the launcher gave its item. Like the toggle in the main menu, a click
    // under a dialog must be dropped and not remembered.
    item.clicked();
    EXPECT_FALSE(launcher->visible()) << "a dialog is up";
    stage().setDialog(false);
    item.clicked();
    EXPECT_TRUE(launcher->visible());
    // Lets the show animation end before the second click hides the launcher again.
    clock.advance(1);
    item.clicked();
    EXPECT_FALSE(launcher->visible());
}

}
