/*
 * Builds the quick access menu from the library's present state. fill() clears the menu, collects
 * and sorts the applications once, and picks the recent ones out of that sorted list, so both
 * submenus show the same labels. The items hold copies of their functions and entries and check a
 * function before calling it. Pictures are requested only when a submenu is about to show.
 */
#include "shell/DockMenu.h"

#include "library/Library.h"
#include "model/NameKeys.h"
#include "shell/Menus.h"

#include <QPointer>

#include <algorithm>
#include <memory>
#include <numeric>
#include <utility>

namespace tessera::DockMenu {
namespace {

// The items of a list of applications. Their pictures are asked for when the submenu first opens,
// not when it is built: a menu of thousands of applications is built on every request, and most
// of its submenus are never opened.
void addApplications(QMenu& menu, IconVault& icons, const QList<Application>& applications,
                     const std::function<void(const AppEntry&)>& launch)
{
    // The pointer is a QPointer because a menu can be cleared, and its items deleted, while a
    // picture is still on its way.
    struct Waiting {
        QPointer<ActionItem> item;
        AppEntry entry;
    };
    // Shared, because the handler below outlives this call and has to empty the list from within a
    // lambda that is not mutable.
    auto waiting = std::make_shared<QList<Waiting>>();
    waiting->reserve(applications.size());
    for (const Application& application : applications) {
        ActionItem* item = Menus::add(menu, application.label, {}, [launch, entry = application.entry] {
            if (launch)
                launch(entry);
        });
        waiting->append({item, application.entry});
    }
    QObject::connect(&menu, &QMenu::aboutToShow, &menu, [&icons, waiting] {
        // Takes the list and leaves an empty one behind, so opening the submenu a second time
        // requests nothing.
        const QList<Waiting> asked = std::exchange(*waiting, {});
        for (const Waiting& one : asked) {
            // In memory the picture comes at once; otherwise when it arrives, if the item still lives.
            icons.icon(one.entry, IconVault::Visibility::onScreen, [item = one.item](const QImage& image) {
                if (item)
                    item->setIcon(Menus::picture(image));
            });
        }
    });
}
}

QList<Application> applications(const Library& library)
{
    const Catalog& catalog = library.catalog();
    QList<Application> found;
    const QList<QString> ids = library.file().layout.grid.apps();
    // The keys are numbered in the order they are added. Each application appended to the list
    // below adds one key, and an id the catalog lacks adds neither, so one index serves both.
    NameKeys keys(NameCollator::current(), ids.size());
    found.reserve(ids.size());
    for (const QString& id : ids) {
        const auto entry = catalog.constFind(id);
        if (entry == catalog.constEnd())
            continue;
        found.append({*entry, library.label(id)});
        keys.add(found.last().label);
    }
    // Positions are sorted rather than the applications, since the keys are compared by position.
    // Labels "Maps", "Alarm", "Notes" turn 0, 1, 2 into 1, 0, 2.
    QList<qsizetype> order(found.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&keys](qsizetype a, qsizetype b) { return keys.compare(a, b) < 0; });
    QList<Application> sorted;
    sorted.reserve(found.size());
    // Each position occurs once in the order, so no element is read after it was moved from.
    for (const qsizetype index : order)
        sorted.append(std::move(found[index]));
    return sorted;
}

QList<Application> recent(const QList<Application>& applications, const QMap<QString, Activity>& activity)
{
    QList<std::pair<double, Application>> used;
    for (const Application& application : applications)
        if (const auto record = activity.constFind(application.entry.id); record != activity.constEnd())
            used.append({record->last, application});
    // The comparison has to be strict: with >=, equal times would break the ordering the sort
    // relies on.
    std::stable_sort(used.begin(), used.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<Application> newest;
    // With 25 used applications 10 are taken, with 3 all of them. With none the list is empty and
    // fill() leaves the submenu out.
    for (qsizetype i = 0; i < std::min(used.size(), kRecentLimit); ++i)
        newest.append(used.at(i).second);
    return newest;
}

void fill(QMenu& menu, const Library& library, IconVault& icons, const Commands& commands)
{
    Menus::clear(menu);
    const Language language = library.file().settings.language;
    menu.setLayoutDirection(Menus::direction(language));
    // Copies the command into the item's function, since the items live on after the caller's
    // Commands may be gone. An unset command makes an item that does nothing.
    const auto run = [](const std::function<void()>& command) {
        return [command] {
            if (command)
                command();
        };
    };

    Menus::add(menu, language(Message::showLauncher), u"square.grid.3x3", run(commands.present));
    // Kept in a variable because recent() relies on its label order to settle equal times.
    const QList<Application> all = applications(library);
    QMenu* everything = Menus::submenu(menu, language(Message::allApps), u"square.grid.2x2");
    addApplications(*everything, icons, all, commands.launch);
    if (const QList<Application> latest = recent(all, library.file().activity); !latest.isEmpty()) {
        QMenu* used = Menus::submenu(menu, language(Message::recent), u"clock");
        addApplications(*used, icons, latest, commands.launch);
    }
    menu.addSeparator();
    Menus::add(menu, language(Message::settingsMenu), u"gearshape", run(commands.settings));
    Menus::add(menu, language(Message::aboutProduct), u"info.circle", run(commands.about));
    Menus::add(menu, language(Message::checkUpdates), u"arrow.triangle.2.circlepath", run(commands.checkUpdates));
    if (commands.quit)
        Menus::add(menu, language(Message::quitProduct), {}, run(commands.quit));
}

}
