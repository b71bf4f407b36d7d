#pragma once

#include <QString>
#include <QUrl>

namespace tessera {

class Bundle;

// The product's texts as its bundle's information list gives them: what the settings window,
// the About tab and the updater show or parse.
struct ProductInfo {
    QString name;      // "CFBundleDisplayName", else "Tessera"
    QString version;   // "CFBundleShortVersionString", else "–"
    QString build;     // "CFBundleVersion", else "–"
    QString copyright; // "NSHumanReadableCopyright", else the maker's line
    QUrl suite;        // the maker's product-suite web site, a build setting

    // The texts of the main bundle, read once on first use and kept.
    static const ProductInfo& main();
    // The texts of any bundle.
    static ProductInfo of(const Bundle& bundle);
    // The bundle's information value for the key when it is a text, as it is (an empty one
    // too); in every other case the fallback.
    static QString field(const Bundle& bundle, const QString& key, const QString& fallback);

    bool operator==(const ProductInfo&) const = default;
};

}
