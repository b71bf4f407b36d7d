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
    // Property lists larger than this are refused unread.
    static constexpr qint64 kMaxBytes = 1024 * 1024;

    // The top-level dictionary of an XML property list: strings as QString, integers as qint64,
    // reals as double, booleans as bool. Values of other types are left out for now. Nothing when
    // the document is not a well-formed property list with a dictionary at the top.
    static std::optional<QVariantMap> parse(QByteArrayView bytes);

    // parse() of a regular file of at most kMaxBytes.
    static std::optional<QVariantMap> read(const QString& path);
};

}
