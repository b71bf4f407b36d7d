#pragma once

#include "model/Message.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace tessera {

// One cell of a page: an application, or a folder of applications when `title` is present.
struct Tile {
    QString id;
    std::optional<QString> title;
    std::optional<Message> automaticTitle;
    QList<QString> children;

    bool isFolder() const { return title.has_value(); }
    // A folder's children, or an application tile's own id.
    QList<QString> members() const { return isFolder() ? children : QList<QString>{id}; }

    static Tile app(const QString& id) { return Tile{id, std::nullopt, std::nullopt, {}}; }

    bool operator==(const Tile&) const = default;
};

size_t qHash(const Tile& tile, size_t seed = 0);

}
