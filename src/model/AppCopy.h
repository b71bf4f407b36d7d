#pragma once

#include <QString>
#include <QUrl>

namespace tessera {

// One installed bundle of an application.
struct AppCopy {
    QUrl url;          // the ".app" folder as the scan found it, links not resolved
    QString version;   // "CFBundleShortVersionString", empty when missing
    double modified = 0; // content modification, seconds since 1970; 0 when unreadable

    // The bundle's file name without its extension: "Xcode-beta" for /Applications/Xcode-beta.app.
    QString fileName() const;

    bool operator==(const AppCopy&) const = default;
};

}
