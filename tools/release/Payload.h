#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tessera::release {

// The tar payload of a disk image: one bundle folder under its own name, with regular files,
// folders and links only, their permission bits and no owners.
class Payload {
public:
    static std::optional<QByteArray> ofBundle(const QString& bundle, QString& problem);
};

}
