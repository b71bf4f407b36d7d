#pragma once

#include "model/Landing.h"
#include "model/Tile.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace tessera {

// A top-level tile's place: page and index, both zero-based.
struct TilePlace {
    qint64 page = 0;
    qint64 index = 0;
    bool operator==(const TilePlace&) const = default;
};

// Consecutive pieces of n elements; the last may be shorter. n below 1 gives no pieces.
template <typename T>
QList<QList<T>> groups(const QList<T>& list, qint64 n)
{
    QList<QList<T>> pieces;
    if (n < 1)
        return pieces;
    for (qsizetype start = 0; start < list.size(); start += n)
        pieces.append(list.mid(start, n));
    return pieces;
}

// The pages of tiles as stored. Editing operations change the grid they are called on.
struct Grid {
    QList<QList<Tile>> pages;

    // All pages concatenated.
    QList<Tile> tiles() const;
    // Every application in grid order, folders' members included.
    QList<QString> apps() const;
    QList<Tile> folders() const;
    // The first top-level tile with this id; members of folders are not searched.
    [[nodiscard]] std::optional<TilePlace> location(const QString& id) const;
    // The first folder that holds the application.
    [[nodiscard]] std::optional<Tile> parent(const QString& appId) const;

    void append(const Tile& tile, qint64 limit);
    // Makes every page hold at most `capacity` tiles, passing surplus on and dropping empty pages.
    void fit(qint64 capacity);
    // Keeps only the listed applications, each once, and restores the folder rules.
    void retain(const QSet<QString>& ids, qint64 capacity);
    void rename(const QString& folderId, const QString& name);
    void dissolve(const QString& folderId, qint64 capacity);

    // The grid after moving a tile or a folder member, or nothing when the move is not possible.
    [[nodiscard]] std::optional<Grid> moving(const QString& id, const Landing& landing, qint64 limit) const;

    bool operator==(const Grid&) const = default;
};

// "group:" and a new random UUID in upper case.
QString freshFolderId();

}
