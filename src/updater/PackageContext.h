#pragma once

#include <QByteArray>
#include <QVariantMap>

namespace tessera {

// What the package checks take from the running application, handed in so that they never read
// the process's own bundle themselves.
struct PackageContext {
    QVariantMap information; // the running application's information values
    QByteArray anchors;      // PEM text of the release anchors

    bool operator==(const PackageContext&) const = default;
};

}
