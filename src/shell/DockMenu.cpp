#include "shell/DockMenu.h"

#include "library/Library.h"
#include "model/NameKeys.h"
#include "shell/Menus.h"

#include <QPointer>

#include <algorithm>
#include <numeric>

namespace tessera::DockMenu {
namespace {

void addApplication(QMenu& menu, const Library& library, IconVault& icons, const AppEntry& entry,
                    const std::function<void(const AppEntry&)>& launch)
{
    ActionItem* item = Menus::add(menu, library.label(entry.id), {}, [launch, entry] {
        if (launch)
            launch(entry);
    });
    const QPointer<ActionItem> alive(item);
    icons.icon(entry, IconVault::Visibility::offScreen, [alive](const QImage& image) {
        if (alive)
            alive->setIcon(Menus::picture(image));
    });
}

}

QList<AppEntry> applications(const Library& library)
{
    const Catalog& catalog = library.catalog();
    QList<AppEntry> found;
    NameKeys keys(NameCollator::current());
    const QList<QString> ids = library.file().layout.grid.apps();
    found.reserve(ids.size());
    for (const QString& id : ids) {
        const auto entry = catalog.constFind(id);
        if (entry == catalog.constEnd())
            continue;
        found.append(*entry);
        keys.add(library.label(id));
    }
    QList<qsizetype> order(found.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&keys](qsizetype a, qsizetype b) { return keys.compare(a, b) < 0; });
    QList<AppEntry> sorted;
    sorted.reserve(found.size());
    for (const qsizetype index : order)
        sorted.append(std::move(found[index]));
    return sorted;
}

QList<AppEntry> recent(const QList<AppEntry>& applications, const QMap<QString, Activity>& activity)
{
    QList<std::pair<double, AppEntry>> used;
    for (const AppEntry& entry : applications)
        if (const auto record = activity.constFind(entry.id); record != activity.constEnd())
            used.append({record->last, entry});
    std::stable_sort(used.begin(), used.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<AppEntry> newest;
    for (qsizetype i = 0; i < std::min(used.size(), kRecentLimit); ++i)
        newest.append(used.at(i).second);
    return newest;
}

void fill(QMenu& menu, const Library& library, IconVault& icons, const Commands& commands)
{
    Menus::clear(menu);
    const Language language = library.file().settings.language;
    menu.setLayoutDirection(Menus::direction(language));
    const auto run = [](const std::function<void()>& command) {
        return [command] {
            if (command)
                command();
        };
    };

    Menus::add(menu, language(Message::showLauncher), u"square.grid.3x3", run(commands.present));
    const QList<AppEntry> all = applications(library);
    QMenu* everything = Menus::submenu(menu, language(Message::allApps), u"square.grid.2x2");
    for (const AppEntry& entry : all)
        addApplication(*everything, library, icons, entry, commands.launch);
    if (const QList<AppEntry> latest = recent(all, library.file().activity); !latest.isEmpty()) {
        QMenu* used = Menus::submenu(menu, language(Message::recent), u"clock");
        for (const AppEntry& entry : latest)
            addApplication(*used, library, icons, entry, commands.launch);
    }
    menu.addSeparator();
    Menus::add(menu, language(Message::settingsMenu), u"gearshape", run(commands.settings));
    Menus::add(menu, language(Message::aboutProduct), u"info.circle", run(commands.about));
    Menus::add(menu, language(Message::checkUpdates), u"arrow.triangle.2.circlepath", run(commands.checkUpdates));
    if (commands.quit)
        Menus::add(menu, language(Message::quitProduct), {}, run(commands.quit));
}

}
