#pragma once

#include <QString>

namespace tessera {

// The release feed document "latest-macos.json", as read, before its values are checked.
struct UpdateManifest {
    QString version;
    QString sha256;
    qint64 size = 0;

    bool operator==(const UpdateManifest&) const = default;
};

}
