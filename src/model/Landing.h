#pragma once

#include "model/Message.h"

#include <QString>

#include <optional>
#include <variant>

namespace tessera {

// Where a moved tile goes.
struct Landing {
    // Before the tile at `index` of page `page`; at or past the end means the end, and `page`
    // equal to the number of pages means a new page at the end.
    struct Slot {
        qint64 page = 0;
        qint64 index = 0;
        bool operator==(const Slot&) const = default;
    };
    // Among the members of the folder `id`.
    struct Folder {
        QString id;
        qint64 index = 0;
        bool operator==(const Folder&) const = default;
    };
    // Onto the application tile `target`: both become a new folder.
    struct Pair {
        QString target;
        QString title;
        std::optional<Message> automaticTitle;
        bool operator==(const Pair&) const = default;
    };

    std::variant<Slot, Folder, Pair> value;

    static Landing slot(qint64 page, qint64 index) { return {Slot{page, index}}; }
    static Landing folder(const QString& id, qint64 index) { return {Folder{id, index}}; }
    static Landing pair(const QString& target, const QString& title, std::optional<Message> automaticTitle = std::nullopt)
    {
        return {Pair{target, title, automaticTitle}};
    }

    bool operator==(const Landing&) const = default;
};

}
