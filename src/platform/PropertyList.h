#pragma once

#include <QByteArrayView>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace tessera {

// The information dictionary of a bundle. Every property list the program reads goes through
// parse(), so that its reader can be replaced in one place.
class PropertyList {
public:
    // Property lists of 8,000,000 bytes or more are refused unread.
    static constexpr qint64 kMaxBytes = 7'999'999;

    // The top-level dictionary of an XML or binary ("bplist00") property list: strings as QString,
    // integers as qint64 (as quint64 above its range, up to 2^64 - 1), reals as double, booleans
    // as bool. Values of other types (arrays, dictionaries, data, dates) are left out, but the
    // whole document is checked: nothing when it is not a well-formed property list with a
    // dictionary at the top, nested values, references and integer ranges included.
    [[nodiscard]] static std::optional<QVariantMap> parse(QByteArrayView bytes);

    // parse() of a regular file of at most kMaxBytes.
    [[nodiscard]] static std::optional<QVariantMap> read(const QString& path);
};

}
