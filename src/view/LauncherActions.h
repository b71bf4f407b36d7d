#pragma once

#include "model/AppCopy.h"
#include "model/AppEntry.h"
#include "model/Tile.h"

#include <QMenu>

#include <memory>
#include <optional>

class QObject;

namespace tessera {

class Stage;

// What the launcher view asks of the application controller, which implements it. The stage
// holds its host weakly: it forgets the host once `hostObject()` is destroyed, and every request
// made after that is skipped.
class LauncherActions {
public:
    enum class Dismissal { animated, immediate };

    // The object whose lifetime is the host's.
    virtual QObject* hostObject() = 0;

    virtual void dismiss(Dismissal dismissal) = 0;
    // Checks that the application is still where the catalog says, dismisses the launcher and
    // opens the application; without a copy, the entry's first.
    virtual void launch(const AppEntry& entry, const std::optional<AppCopy>& copy) = 0;
    // Dismisses the launcher and shows the entry's first copy in the file manager.
    virtual void showInFinder(const AppEntry& entry) = 0;
    virtual void showSettings() = 0;
    // The delete action of a tile: a folder is dissolved, an application asks first.
    virtual void confirmRemoval(const Tile& tile) = 0;
    // The rename dialog of a tile.
    virtual void editAlias(const Tile& tile) = 0;
    // The context menu of a tile, or of the background without one.
    virtual std::unique_ptr<QMenu> menu(const std::optional<Tile>& tile, Stage& stage) = 0;

protected:
    ~LauncherActions() = default;
};

}
