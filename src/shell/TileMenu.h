#pragma once

#include "model/AppEntry.h"
#include "model/Language.h"
#include "model/Tile.h"

#include <QMenu>
#include <QPointer>

#include <memory>
#include <optional>

namespace tessera {

class Launcher;
class Library;
class Stage;

// The launcher view's context menu, built anew for each request: over an application tile,
// opening, revealing, its installed copies, locating, renaming, the moves, hiding and the Trash;
// over a folder tile, opening, renaming, moving to a page and dissolving; over the background,
// editing mode, the one-shot arrangements, undo and redo, refreshing, the settings, about and
// quit. It only reads the model: every change goes through the library, the view or the
// launcher, which its items hold weakly. Main thread only.
class TileMenu {
public:
    TileMenu(Launcher& launcher, Stage& stage);

    // The menu of a tile, or of the background without one.
    std::unique_ptr<QMenu> build(const std::optional<Tile>& tile) const;

private:
    void addApplication(QMenu& menu, const Tile& tile) const;
    void addFolder(QMenu& menu, const Tile& tile) const;
    void addBackground(QMenu& menu) const;
    void addCopies(QMenu& menu, const AppEntry& entry) const;
    void addMoveOut(QMenu& menu, const Tile& tile) const;
    void addFolders(QMenu& menu, const Tile& tile) const;
    void addPages(QMenu& menu, const Tile& tile) const;
    void addArrangements(QMenu& menu) const;

    QPointer<Launcher> m_launcher;
    QPointer<Stage> m_stage;
    Library& m_library;
    Language m_language;
};

}
