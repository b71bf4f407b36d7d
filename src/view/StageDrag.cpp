// The tile services of the stage, and where a tile drag begins.
#include "Stage.h"

#include "library/Library.h"
#include "model/Grid.h"
#include "model/Landing.h"
#include "view/Press.h"
#include "view/QueryBar.h"
#include "view/TileView.h"

namespace tessera {

std::optional<AppEntry> Stage::entry(const QString& id) const
{
    const Catalog& catalog = m_library.catalog();
    const auto found = catalog.constFind(id);
    if (found == catalog.constEnd())
        return std::nullopt;
    // During a search the copy whose name matched comes first; a folder's children search nothing.
    return found->resolving(m_folderID ? QString() : query());
}

void Stage::locate(const QString& id, Expand expand)
{
    const Grid& grid = m_library.file().layout.grid;
    const std::optional<Tile> parent = grid.parent(id);
    const QString target = parent ? parent->id : id;
    const std::optional<TilePlace> place = grid.location(target);
    if (!place)
        return;
    closeFolder(Board::Pace::immediate);
    m_search->reset(true);
    m_lastPage = int(place->page);
    reload();
    m_board->setActiveID(target);
    if (!parent || expand == Expand::none)
        return;
    const qsizetype index = parent->children.indexOf(id);
    if (index < 0)
        return;
    openFolder(*parent, Input::pointer, Rename::none);
    m_contents->turn(int(index / folderCapacity()), id, Board::Pace::immediate);
}

void Stage::move(const QString& id, const Landing& landing)
{
    const ArrangementState& layout = m_library.file().layout;
    const std::optional<Grid> moved = layout.grid.moving(id, landing, layout.size.capacity());
    if (!moved)
        return;
    closeFolder(Board::Pace::immediate);
    m_search->reset(true);
    m_library.update([&moved](ArrangementState& state) { state.grid = *moved; });
    locate(id, Expand::none);
}

// Tile drags are not built yet: a press that moves on a tile only lets go of it.
void Stage::beginTileDrag(TileView&, const Press&) {}

void Stage::turnDragging(int) {}

}
