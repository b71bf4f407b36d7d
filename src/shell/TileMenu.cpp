/*
 * Builds the context menu for an application, a folder or the empty background, chosen by build()
 * from the tile it is given. Titles, check marks and enabled states are fixed while the menu is
 * built; the work happens later, when an item is triggered. The actions hold the launcher and
 * stage through QPointer and test them before use, and take ids, tiles and entries by value. None
 * captures the TileMenu, so the menu may outlive its builder.
 */
#include "shell/TileMenu.h"

#include "library/Library.h"
#include "model/Arrangement.h"
#include "model/Landing.h"
#include "settings/SettingsNavigation.h"
#include "shell/Launcher.h"
#include "shell/Menus.h"
#include "view/Stage.h"

#include <QCoreApplication>

#include <algorithm>

namespace tessera {

TileMenu::TileMenu(Launcher& launcher, Stage& stage)
    : m_launcher(&launcher)
    , m_stage(&stage)
    , m_library(stage.library())
    , m_language(m_library.file().settings.language)
{
}

std::unique_ptr<QMenu> TileMenu::build(const std::optional<Tile>& tile) const
{
    std::unique_ptr<QMenu> menu = Menus::create(m_language);
    // No tile means the click fell on the background.
    if (!tile)
        addBackground(*menu);
    else if (tile->isFolder())
        addFolder(*menu, *tile);
    else
        addApplication(*menu, *tile);
    return menu;
}

void TileMenu::addApplication(QMenu& menu, const Tile& tile) const
{
    const QPointer<Launcher> launcher = m_launcher;
    const QPointer<Stage> stage = m_stage;
    // Without an entry the menu shrinks to the items that need only the tile: Open, the pages,
    // Hide and, if the catalog allows it, the trash.
    const std::optional<AppEntry> entry = m_stage->entry(tile.id);

    Menus::add(menu, m_language(Message::open), u"arrow.up.forward.app", [stage, tile] {
        if (!stage)
            return;
        stage->setEditing(false);
        stage->activate(tile, Stage::Input::pointer);
    });
    if (entry) {
        // The entry is captured by value, as the optional it comes from ends with this method.
        Menus::add(menu, m_language(Message::showInFinder), u"magnifyingglass", [launcher, entry = *entry] {
            if (launcher)
                launcher->showInFinder(entry);
        });
        // A single copy offers no choice, so the submenu needs at least two. That also guarantees
        // addCopies() a first element.
        if (entry->copies.size() > 1)
            addCopies(menu, *entry);
        // Offered only among search results, where it leads from the result to the tile's place.
        if (m_stage->isSearching())
            Menus::add(menu, m_language(Message::locate), u"scope", [stage, id = tile.id] {
                if (stage)
                    stage->locate(id, Stage::Expand::folder);
            });
        menu.addSeparator();
        Menus::add(menu, m_language(Message::changeNameMenu), u"pencil", [launcher, tile] {
            if (launcher)
                launcher->editAlias(tile);
        });
        addMoveOut(menu, tile);
        addFolders(menu, tile);
    }
    addPages(menu, tile);
    menu.addSeparator();
    Menus::add(menu, m_language(Message::hideApp), u"eye.slash", [stage, id = tile.id] {
        if (!stage)
            return;
        stage->library().hide(id);
        // The language is read from the library at the click, since the action does not hold the
        // builder or its m_language.
        stage->notice(stage->library().file().settings.language(Message::hiddenNotice));
    });
    const Catalog& catalog = m_library.catalog();
    // The catalog is asked separately from the entry: the item appears only for an id it knows and
    // reports as removable.
    if (const auto found = catalog.constFind(tile.id); found != catalog.constEnd() && found->removable())
        Menus::add(menu, m_language(Message::moveToTrashMenu), u"trash", [launcher, id = tile.id] {
            if (launcher)
                launcher->trash(id);
        });
}

void TileMenu::addFolder(QMenu& menu, const Tile& tile) const
{
    const QPointer<Stage> stage = m_stage;
    Menus::add(menu, m_language(Message::open), u"folder", [stage, tile] {
        if (!stage)
            return;
        stage->setEditing(false);
        stage->activate(tile, Stage::Input::pointer);
    });
    // Renaming takes place in the opened folder, so this opens it with the name editing started.
    Menus::add(menu, m_language(Message::rename), u"pencil", [stage, tile] {
        if (stage)
            stage->openFolder(tile, Stage::Input::pointer, Stage::Rename::start);
    });
    addPages(menu, tile);
    menu.addSeparator();
    const QPointer<Launcher> launcher = m_launcher;
    // The item itself changes nothing; it hands the tile to the launcher's confirmation.
    Menus::add(menu, m_language(Message::dissolve), u"rectangle.split.2x2", [launcher, tile] {
        if (launcher)
            launcher->confirmRemoval(tile);
    });
}

void TileMenu::addCopies(QMenu& menu, const AppEntry& entry) const
{
    QMenu* copies = Menus::submenu(menu, m_language(Message::installedCopies), u"square.on.square");
    copies->setToolTipsVisible(true);
    const QPointer<Launcher> launcher = m_launcher;
    // The first copy counts as the chosen one and gets the check mark. `copies` must not be empty
    // here.
    const QUrl chosen = entry.copies.first().url;
    for (const AppCopy& copy : entry.copies) {
        // The decoded path shows a space as a space rather than as %20; the tooltip tells apart
        // copies with equal names and versions.
        const QString path = copy.url.path(QUrl::FullyDecoded);
        // "Example.app" with version 2.1 reads "Example  2.1".
        const QString title = copy.fileName() + QStringLiteral("  ") + copy.version;
        ActionItem* item = Menus::add(*copies, title, {}, [launcher, entry, copy] {
            if (launcher)
                launcher->launch(entry, copy);
        });
        item->setToolTip(path);
        item->setCheckable(true);
        item->setChecked(copy.url == chosen);
    }
}

void TileMenu::addMoveOut(QMenu& menu, const Tile& tile) const
{
    // A tile at the top level has no parent and gets no such item.
    const std::optional<Tile> parent = m_library.file().layout.grid.parent(tile.id);
    if (!parent)
        return;
    const QPointer<Stage> stage = m_stage;
    // Only the folder's id is kept, and its place is looked up at the click. A folder then at
    // index 4 of page 1 sends the tile to index 5 of that page.
    Menus::add(menu, m_language(Message::moveOut), u"arrow.up.right", [stage, id = tile.id, folder = parent->id] {
        if (!stage)
            return;
        // Right after the folder, where it is now; nothing once it left the top level.
        const std::optional<TilePlace> place = stage->library().file().layout.grid.location(folder);
        if (place)
            stage->move(id, Landing::slot(place->page, place->index + 1));
    });
}

void TileMenu::addFolders(QMenu& menu, const Tile& tile) const
{
    const Grid& grid = m_library.file().layout.grid;
    const std::optional<Tile> parent = grid.parent(tile.id);
    QList<Tile> targets = grid.folders();
    // Leaves out the folder the tile is already in; a tile without a parent keeps the whole list.
    targets.removeIf([&parent](const Tile& folder) { return parent && folder.id == parent->id; });
    // Returns before the submenu is made, so that no empty one appears.
    if (targets.isEmpty())
        return;
    QMenu* folders = Menus::submenu(menu, m_language(Message::moveToFolder), u"folder");
    const QPointer<Stage> stage = m_stage;
    // The tile goes behind the children counted now: a folder with three of them, at 0 to 2, takes
    // it at index 3.
    for (const Tile& folder : targets)
        Menus::add(*folders, m_library.title(folder), {},
                   [stage, id = tile.id, target = folder.id, end = folder.children.size()] {
                       if (stage)
                           stage->move(id, Landing::folder(target, end));
                   });
}

void TileMenu::addPages(QMenu& menu, const Tile& tile) const
{
    const Grid& grid = m_library.file().layout.grid;
    // Empty when the grid has no place for this id; then no page is skipped below.
    const std::optional<TilePlace> here = grid.location(tile.id);
    QMenu* pages = Menus::submenu(menu, m_language(Message::moveToPage), u"rectangle.on.rectangle");
    const QPointer<Stage> stage = m_stage;
    for (qsizetype page = 0; page < grid.pages.size(); ++page) {
        if (here && here->page == page)
            continue;
        // Pages count from 0 inside and from 1 in the title.
        Menus::add(*pages, m_language(Message::page, page + 1), {},
                   [stage, id = tile.id, page, count = grid.pages.at(page).size()] {
                       if (!stage)
                           return;
                       // A full page takes the tile as its last.
                       const qint64 capacity = stage->library().file().layout.size.capacity();
                       // With a capacity of 35, a page of 10 tiles takes the new one at index 10,
                       // and a full page at 34 instead of 35. The count dates from building the
                       // menu, the capacity from the click.
                       stage->move(id, Landing::slot(page, std::min<qint64>(count, capacity - 1)));
                   });
    }
    // The number of pages is read at the click and serves as the index one past the last: with
    // three pages, 0 to 2, the tile goes to page 3, slot 0.
    Menus::add(*pages, m_language(Message::newPage), u"plus", [stage, id = tile.id] {
        if (stage)
            stage->move(id, Landing::slot(stage->library().file().layout.grid.pages.size(), 0));
    });
}

void TileMenu::addBackground(QMenu& menu) const
{
    const QPointer<Launcher> launcher = m_launcher;
    const QPointer<Stage> stage = m_stage;
    // The title follows the mode at build time, while the action flips the mode it finds at the
    // click.
    ActionItem* editing = Menus::add(menu, m_language(m_stage->editing() ? Message::doneEditing : Message::editApps),
                                     u"square.grid.3x3", [stage] {
                                         if (stage)
                                             stage->setEditing(!stage->editing());
                                     });
    // Edit mode cannot be switched from here during a search.
    editing->setEnabled(!m_stage->isSearching());
    addArrangements(menu);
    ActionItem* undo = Menus::add(
        menu, m_language(Message::undoLayout), u"arrow.uturn.backward",
        [stage] {
            if (stage)
                stage->library().undo();
        },
        QKeySequence(Qt::CTRL | Qt::Key_Z));
    // Taken from the stack once, while building, so the menu has to be built anew after the layout
    // changes; the same holds for redo.
    undo->setEnabled(!m_library.undoStack().isEmpty());
    ActionItem* redo = Menus::add(
        menu, m_language(Message::redo), u"arrow.uturn.forward",
        [stage] {
            if (stage)
                stage->library().redo();
        },
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    redo->setEnabled(!m_library.redoStack().isEmpty());
    menu.addSeparator();
    Menus::add(
        menu, m_language(Message::refreshApps), u"arrow.clockwise",
        [launcher] {
            if (!launcher)
                return;
            // Unlike the main menu's item, this one draws every icon anew.
            launcher->stage().icons().reset();
            launcher->library().refresh(Library::Refresh::manual);
        },
        QKeySequence(Qt::CTRL | Qt::Key_R));
    Menus::add(
        menu, m_language(Message::settingsMenu), u"gearshape",
        [launcher] {
            if (launcher)
                launcher->showSettings();
        },
        QKeySequence(Qt::CTRL | Qt::Key_Comma));
    Menus::add(menu, m_language(Message::aboutProduct), u"info.circle", [launcher] {
        if (!launcher)
            return;
        // The tab is selected before the window is shown, so that Settings comes up on About.
        launcher->navigation().setSelected(PreferenceTab::about);
        launcher->showSettings();
    });
    menu.addSeparator();
    // Quits through a static function, so there is no pointer to hold or test.
    Menus::add(menu, m_language(Message::quitProduct), u"power", [] { QCoreApplication::quit(); },
               QKeySequence(Qt::CTRL | Qt::Key_Q));
}

void TileMenu::addArrangements(QMenu& menu) const
{
    QMenu* arrange = Menus::submenu(menu, m_language(Message::arrangeBy), u"arrow.up.arrow.down");
    const QPointer<Stage> stage = m_stage;
    for (const Arrangement mode : allArrangements())
        Menus::add(*arrange, m_language(label(mode)), {}, [stage, mode] {
            if (!stage)
                return;
            // An open folder is closed at once and the view sent to the first page before the
            // tiles are reordered, so neither refers to the old order.
            stage->closeFolder(Board::Pace::immediate);
            stage->setLastPage(0);
            stage->library().arrange(mode);
            // Comes last and again reads the language of the moment from the library.
            stage->notice(stage->library().file().settings.language(Message::arrangedNotice));
        });
}

}
