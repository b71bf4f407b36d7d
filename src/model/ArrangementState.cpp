/*
 * Changes how the existing tiles are spread over pages, either by re-cutting the pages for a new
 * size or by sorting the tiles once. Both operations flatten pages into a list and cut that list
 * anew by capacity. Resizing keeps the breaks after short pages, while arranging drops them all.
 */
#include "model/ArrangementState.h"

#include "model/NameCollator.h"
#include "model/NameKeys.h"

#include <algorithm>

namespace tessera {
namespace {

// What one tile is sorted by.
struct SortItem {
    Tile tile;
    double score = 0;
    qsizetype titleKey = 0; // in the arrangement's NameKeys
};

// Higher scores sort first. A folder takes the latest date of its members, but the sum of their
// launch counts: members launched 3 and 4 times score 7 and go before a single application with 5.
// Members without a record add nothing.
double score(const Tile& tile, Arrangement mode, const Catalog& catalog, const QMap<QString, Activity>& activity)
{
    const QList<QString> members = tile.members();
    double result = 0;
    switch (mode) {
    case Arrangement::apple:
        for (const QString& id : members) {
            const auto entry = catalog.constFind(id);
            // One member that is not a system application, or is not in the catalog, puts the
            // whole folder with the others.
            if (entry == catalog.constEnd() || !entry->isSystem())
                return 0;
        }
        return 1;
    case Arrangement::alphabetic:
        // Equal scores leave the order to the titles.
        return 0;
    case Arrangement::added:
        for (const QString& id : members)
            if (const auto entry = catalog.constFind(id); entry != catalog.constEnd())
                result = std::max(result, entry->added);
        return result;
    case Arrangement::recent:
        for (const QString& id : members)
            if (const auto use = activity.constFind(id); use != activity.constEnd())
                result = std::max(result, use->last);
        return result;
    case Arrangement::usage:
        for (const QString& id : members)
            if (const auto use = activity.constFind(id); use != activity.constEnd())
                result += static_cast<double>(use->count);
        return result;
    }
    return result;
}

}

void ArrangementState::resize(GridSize newSize)
{
    if (!newSize.isValid() || newSize == size)
        return;
    const qint64 oldCapacity = size.capacity();
    const qint64 newCapacity = newSize.capacity();
    // A run is a sequence of full pages and the first page after them that is not full; it is
    // re-cut as a whole, so a page the user left short keeps its break.
    QList<QList<Tile>> result;
    QList<Tile> run;
    for (const auto& page : grid.pages) {
        run.append(page);
        // Fullness is judged by the old capacity. With 4 old places, pages of 4, 4, 2 and 3 tiles
        // form runs of 10 and 3; with 6 new places they become pages of 6, 4 and 3.
        if (page.size() < oldCapacity) {
            result.append(groups(run, newCapacity));
            run.clear();
        }
    }
    result.append(groups(run, newCapacity));
    grid.pages = std::move(result);
    size = newSize;
}

void ArrangementState::arrange(Arrangement mode, const Catalog& catalog, Language language, const QMap<QString, Activity>& activity)
{
    const Language resolved = language.resolved();
    NameKeys keys(NameCollator::current());
    QList<SortItem> items;
    for (const auto& page : grid.pages)
        for (const Tile& tile : page) {
            // The title to sort by is the one for the requested language: an automatic folder
            // title goes before the stored one, a custom name before the catalog's, and the
            // identifier serves when the catalog has no entry.
            QString title;
            if (tile.automaticTitle)
                title = resolved(*tile.automaticTitle);
            else if (tile.title)
                title = *tile.title;
            else if (const auto alias = aliases.constFind(tile.id); alias != aliases.constEnd())
                title = *alias;
            else if (const auto entry = catalog.constFind(tile.id); entry != catalog.constEnd())
                title = label(*entry, resolved);
            else
                title = tile.id;
            items.append(SortItem{tile, score(tile, mode, catalog, activity), keys.add(title)});
        }
    std::stable_sort(items.begin(), items.end(), [&keys](const SortItem& a, const SortItem& b) {
        if (a.score != b.score)
            return a.score > b.score;
        if (const int order = keys.compare(a.titleKey, b.titleKey))
            return order < 0;
        // Equal titles fall back to the identifier, so the result doesn't depend on the previous
        // layout.
        return NameCollator::compareCodePoints(a.tile.id, b.tile.id) < 0;
    });
    QList<Tile> sorted;
    sorted.reserve(items.size());
    for (SortItem& item : items)
        sorted.append(std::move(item.tile));
    // One tile per page is the smallest page there is; no capacity may lose the tiles.
    grid.pages = groups(sorted, std::max<qint64>(size.capacity(), 1));
}

}
