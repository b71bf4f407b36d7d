#pragma once

#include <QString>

#include <optional>

namespace tessera {

// A piece of code on disk whose signature can be checked: a bundle folder or a disk image file.
// Opening only tells which one it is; the check reads it.
struct StaticCode {
    enum class Kind { bundle, image };

    QString path;
    Kind kind = Kind::bundle;

    // None for a link, a missing path or anything but a folder or a regular file.
    [[nodiscard]] static std::optional<StaticCode> open(const QString& path);

    bool operator==(const StaticCode&) const = default;
};

}
