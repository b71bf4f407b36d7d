#pragma once

#include <QString>
#include <QUrl>

namespace tessera {

// One installed copy of an application: a bundle, or one of the desktop's own entries.
struct AppCopy {
    QUrl url;          // the ".app" folder or ".desktop" file as the scan found it, links not resolved
    QString version;   // "CFBundleShortVersionString", empty when missing
    double modified = 0; // content modification, seconds since 1970; 0 when unreadable

    // The bundle's file name without its extension: "Xcode-beta" for /Applications/Xcode-beta.app.
    QString fileName() const;
    // The copy is a desktop entry (a ".desktop" file, launched through the desktop), not a bundle.
    bool isDesktopEntry() const;

    bool operator==(const AppCopy&) const = default;
};

}
