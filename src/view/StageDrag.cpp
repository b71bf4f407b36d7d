// The tile services of the stage, and where a tile drag begins.
#include "Stage.h"

#include "library/Library.h"
#include "view/Press.h"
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

// Tile drags are not built yet: a press that moves on a tile only lets go of it.
void Stage::beginTileDrag(TileView&, const Press&) {}

void Stage::turnDragging(int) {}

}
