/*
 * Hashes a tile over its identifier, titles and children, so that tiles comparing equal hash
 * alike.
 */
#include "model/Tile.h"

namespace tessera {

size_t qHash(const Tile& tile, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, tile.id);
    seed = combine(seed, tile.title.value_or(QString()));
    // Tells an empty title from none.
    seed = combine(seed, tile.title.has_value());
    seed = combine(seed, tile.automaticTitle ? static_cast<int>(*tile.automaticTitle) : -1);
    for (const QString& child : tile.children)
        seed = combine(seed, child);
    return seed;
}

}
