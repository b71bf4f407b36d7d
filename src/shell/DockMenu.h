#pragma once

#include "library/IconVault.h"
#include "model/Activity.h"
#include "model/AppEntry.h"

#include <QList>
#include <QMap>
#include <QMenu>

#include <functional>

namespace tessera {

class Library;

// The menu of quick access the status item opens (the dock's menu on other systems): the
// launcher, every application of the layout and the ten used last, the settings, the about view
// and the update check. It is built anew from the library on every request.
namespace DockMenu {

constexpr qsizetype kRecentLimit = 10;

// What the items do. Each holds its receiver weakly and does nothing once it is gone.
struct Commands {
    std::function<void()> present;
    std::function<void(const AppEntry&)> launch;
    std::function<void()> settings;
    std::function<void()> about;
    std::function<void()> checkUpdates;
    // Empty: no quit item (the status item is off, so the desktop offers the quit).
    std::function<void()> quit;
};

// An application of the menu and the label it shows.
struct Application {
    AppEntry entry;
    QString label;
};

// The applications of the layout in grid order, folder members in place, that the catalog
// knows, sorted by their labels (equal labels keep the grid's order).
QList<Application> applications(const Library& library);
// Of those, the ones with a usage record, newest first (equal times keep the labels' order),
// at most ten.
QList<Application> recent(const QList<Application>& applications, const QMap<QString, Activity>& activity);

// Empties `menu` and fills it in the library's language. Application items take their pictures
// from `icons` once their submenu opens, without waiting: a picture not yet in memory is set when
// it arrives, while the item lives. The vault must outlive the menu.
void fill(QMenu& menu, const Library& library, IconVault& icons, const Commands& commands);

}

}
