/*
 * Searches and edits the pages of tiles. Lookups scan in page order and return copies or
 * positions, while edits change `pages` in place. `retain` and `dissolve` may leave pages empty or
 * overfull while they work, so both end with `fit`, which restores the page size. `rename` leaves
 * the arrangement alone and needs no such step.
 */
#include "model/Grid.h"

#include "model/Graphemes.h"

#include <QUuid>

namespace tessera {

QString freshFolderId()
{
    return QStringLiteral("group:") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QList<Tile> Grid::tiles() const
{
    QList<Tile> all;
    for (const auto& page : pages)
        all.append(page);
    return all;
}

// An application that occurs twice is listed twice, so the size of the result counts occurrences.
QList<QString> Grid::apps() const
{
    QList<QString> ids;
    for (const auto& page : pages)
        for (const Tile& tile : page) {
            if (tile.isFolder())
                ids.append(tile.children);
            else
                ids.append(tile.id);
        }
    return ids;
}

QList<Tile> Grid::folders() const
{
    QList<Tile> found;
    for (const auto& page : pages)
        for (const Tile& tile : page)
            if (tile.isFolder())
                found.append(tile);
    return found;
}

std::optional<TilePlace> Grid::location(const QString& id) const
{
    for (qsizetype page = 0; page < pages.size(); ++page)
        for (qsizetype index = 0; index < pages[page].size(); ++index)
            if (pages[page][index].id == id)
                return TilePlace{page, index};
    return std::nullopt;
}

std::optional<Tile> Grid::parent(const QString& appId) const
{
    for (const auto& page : pages)
        for (const Tile& tile : page)
            if (tile.isFolder() && tile.children.contains(appId))
                return tile;
    return std::nullopt;
}

void Grid::append(const Tile& tile, qint64 limit)
{
    // Only the last page is considered, so free places on earlier pages stay free.
    if (pages.isEmpty() || pages.last().size() >= limit)
        pages.append(QList<Tile>());
    pages.last().append(tile);
}

void Grid::fit(qint64 capacity)
{
    // A capacity below one would lose every tile: one per page is the smallest page there is.
    capacity = std::max<qint64>(capacity, 1);
    QList<QList<Tile>> result;
    QList<Tile> carry;
    for (auto& page : pages) {
        if (page.isEmpty())
            continue;
        // Surplus from earlier pages goes in front of this page's own tiles, which keeps the grid
        // order.
        carry.append(std::move(page));
        // A page with room left takes in the surplus and ends the shift. With capacity 3, pages of
        // 4, 1 and 2 tiles become 3, 2 and 2: the fourth tile joins the second page and the third
        // stays as it was.
        if (carry.size() < capacity) {
            result.append(std::move(carry));
            carry = {};
        } else {
            result.append(carry.mid(0, capacity));
            carry = carry.mid(capacity);
        }
    }
    // Surplus from the last page may fill several new pages. With capacity 2, a single page of 5
    // gives 2, then 2 and 1 here; an empty carry adds nothing.
    result.append(groups(carry, capacity));
    pages = std::move(result);
}

void Grid::retain(const QSet<QString>& ids, qint64 capacity)
{
    // Shared by all pages, so the first occurrence in grid order wins, whether it is a tile or a
    // folder member.
    QSet<QString> keptApps;
    keptApps.reserve(ids.size());
    QSet<QString> keptFolders;
    // Whether the application is listed and not kept yet; it counts as kept from then on.
    const auto keep = [&](const QString& id) {
        if (!ids.contains(id))
            return false;
        const qsizetype before = keptApps.size();
        keptApps.insert(id);
        return keptApps.size() != before;
    };
    for (auto& page : pages) {
        QList<Tile> rebuilt;
        rebuilt.reserve(page.size());
        for (const Tile& tile : page) {
            // Application tiles are most of a grid; they take the short way.
            if (!tile.isFolder()) {
                // An application tile that carries members or an automatic title is replaced by a
                // plain one with the same id.
                if (keep(tile.id))
                    rebuilt.append(tile.children.isEmpty() && !tile.automaticTitle ? tile : Tile::app(tile.id));
                continue;
            }
            QList<QString> kept;
            for (const QString& member : tile.children)
                if (keep(member))
                    kept.append(member);
            if (kept.isEmpty())
                continue;
            // A folder needs two members; a single survivor takes the folder's place as an
            // ordinary tile.
            if (kept.size() == 1) {
                rebuilt.append(Tile::app(kept.first()));
                continue;
            }
            Tile folder = tile;
            folder.children = kept;
            folder.title = Graphemes::prefix(folder.title.value_or(QString()), kNameLimit);
            // A folder keeps its id only if it has the prefix, is not also a listed application
            // and was not used by an earlier folder. Otherwise `location` could find the wrong
            // tile.
            if (folder.id.startsWith(QLatin1String("group:")) && !ids.contains(folder.id) && !keptFolders.contains(folder.id))
                keptFolders.insert(folder.id);
            else
                folder.id = freshFolderId();
            rebuilt.append(std::move(folder));
        }
        page = std::move(rebuilt);
    }
    fit(capacity);
}

void Grid::rename(const QString& folderId, const QString& name)
{
    const auto place = location(folderId);
    if (!place)
        return;
    Tile& tile = pages[place->page][place->index];
    if (!tile.isFolder())
        return;
    const QString trimmed = name.trimmed();
    // A blank name leaves the current title in place.
    if (trimmed.isEmpty())
        return;
    tile.title = Graphemes::prefix(trimmed, kNameLimit);
    // The automatic title is dropped so that it doesn't remain beside the name just given.
    tile.automaticTitle.reset();
}

void Grid::dissolve(const QString& folderId, qint64 capacity)
{
    const auto place = location(folderId);
    if (!place)
        return;
    auto& page = pages[place->page];
    // This has to be a copy, since `removeAt` would invalidate a reference into the page.
    const Tile folder = page[place->index];
    if (!folder.isFolder())
        return;
    page.removeAt(place->index);
    // Counting up from the folder's old index keeps the members in order. The page may exceed the
    // capacity until `fit` runs.
    for (qsizetype i = 0; i < folder.children.size(); ++i)
        page.insert(place->index + i, Tile::app(folder.children[i]));
    fit(capacity);
}

}
