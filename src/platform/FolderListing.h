#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace tessera {

// The entries of one folder, without "." and "..", in name order, each with its kind as the
// folder tells it (a link is a link, never what it names).
namespace FolderListing {

enum class Kind { folder, regular, link, other };

struct Entry {
    QString name;
    Kind kind;

    bool operator==(const Entry&) const = default;
};

// Nothing when the folder cannot be listed.
[[nodiscard]] std::optional<QList<Entry>> list(const QString& folder);

// Whether the path names a regular file, through a link if it is one.
bool isRegularFile(const QString& path);

}

}
