// Grid::moving: every rearrangement by the user is computed here.
#include "model/Grid.h"

namespace tessera {
namespace {

// Computes a move on a copy of the grid, so a refused move leaves the original untouched. The tile
// is first lifted out of its page or folder, then placed by the visitor branch that matches the
// landing. Only then is the folder it left tidied and the page size restored. Landing indexes
// refer to the grid before the lift, so the branches correct them where the lift shifted
// positions.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

}

std::optional<Grid> Grid::moving(const QString& id, const Landing& landing, qint64 limit) const
{
    Grid grid = *this;
    Tile moved;
    std::optional<TilePlace> origin;
    std::optional<Tile> source; // the folder the application came out of, as it was

    if (const auto place = grid.location(id)) {
        origin = place;
        // A page emptied here stays in the list until `fit`, so the landing's page numbers remain
        // valid.
        moved = grid.pages[place->page].takeAt(place->index);
    } else if (const auto folder = grid.parent(id)) {
        const auto folderPlace = grid.location(folder->id);
        if (!folderPlace)
            return std::nullopt;
        // `source` keeps the member list from before the removal, which the index correction for
        // folder landings needs.
        source = folder;
        grid.pages[folderPlace->page][folderPlace->index].children.removeAll(id);
        moved = Tile::app(id);
    } else {
        return std::nullopt;
    }

    const bool placed = std::visit(Overloaded{
        [&](const Landing::Slot& slot) {
            if (slot.page < 0 || slot.page > grid.pages.size() || slot.index < 0)
                return false;
            if (slot.page == grid.pages.size())
                grid.pages.append(QList<Tile>());
            qint64 index = slot.index;
            // Lifting a tile from earlier on the same page moves the later ones down by one.
            // Moving b in a b c d e to index 4 inserts at 3 of a c d e, giving a c d b e, with b
            // still before e.
            if (origin && origin->page == slot.page && origin->index < index)
                --index;
            auto& page = grid.pages[slot.page];
            page.insert(std::min<qint64>(index, page.size()), moved);
            return true;
        },
        [&](const Landing::Folder& target) {
            if (moved.isFolder() || target.index < 0)
                return false;
            const auto place = grid.location(target.id);
            if (!place)
                return false;
            Tile& folder = grid.pages[place->page][place->index];
            if (!folder.isFolder())
                return false;
            qint64 index = target.index;
            // The same correction within one folder, using the member's position before it was
            // removed.
            if (source && source->id == target.id && source->children.indexOf(id) < index)
                --index;
            folder.children.insert(std::min<qint64>(index, folder.children.size()), id);
            return true;
        },
        [&](const Landing::Pair& pair) {
            if (moved.isFolder() || pair.target == id)
                return false;
            const auto place = grid.location(pair.target);
            // `location` sees top-level tiles only, so a member of a folder can't be the target of
            // a pair.
            if (!place)
                return false;
            Tile& target = grid.pages[place->page][place->index];
            if (target.isFolder())
                return false;
            // The new folder takes the target's place, with the target as first member and the
            // moved application second.
            target = Tile{freshFolderId(), pair.title, pair.automaticTitle, {pair.target, id}};
            return true;
        },
    }, landing.value);
    if (!placed)
        return std::nullopt;

    // This must follow the placing. Reordering a folder of two leaves it with one member for a
    // moment, and dissolving it then would remove the folder the landing names.
    if (source) {
        if (const auto place = grid.location(source->id)) {
            Tile& folder = grid.pages[place->page][place->index];
            if (folder.isFolder() && folder.children.size() == 1)
                folder = Tile::app(folder.children.first());
        }
    }
    grid.fit(limit);
    return grid;
}

}
