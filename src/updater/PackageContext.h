#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

namespace tessera {

// What the package checks take from the running application, handed in so that they never read
// the process's own bundle themselves.
struct PackageContext {
    QVariantMap information; // the running application's information values
    QByteArray anchors;      // PEM text of the release anchors
    QString assessmentTool;  // tessera-spctl, run as the system's assessment policy
    QString imageTool;       // tessera-hdiutil, run as the system's disk-image tool
    QString temporary;       // where mount folders are made
    QString cache;           // the application's cache folder, preferred for staging folders

    // The context of the running application: its bundle's information values, release anchors
    // and tools in Contents/MacOS/, the system's temporary folder and the user's cache folder
    // "com.brenvale.tessera".
    static PackageContext running();

    // The release anchors of a bundle, its "Contents/Resources/release-anchors.pem"; empty when
    // the file is missing, a link or over 1 MiB.
    static QByteArray bundleAnchors(const QString& bundle);

    bool operator==(const PackageContext&) const = default;
};

}
