#pragma once

#include <QMap>
#include <QString>

namespace tessera {

// One entry of a signed bundle, as its signature records it.
struct CodeEntry {
    enum class Type { file, directory, link };

    Type type = Type::file;
    bool executable = false; // files only: any execute bit set
    QString sha256;          // files only: the digest text of the content
    QString target;          // links only: the link's target as written

    bool operator==(const CodeEntry&) const = default;
};

// The signed description of a bundle, "Contents/_CodeSignature/CodeResources": who signed it for
// what, and every entry of the bundle other than the two signature files, by relative path.
struct CodeResources {
    QString identifier;
    QString team;
    QMap<QString, CodeEntry> files;

    static constexpr auto kFolder = "Contents/_CodeSignature";
    static constexpr auto kPath = "Contents/_CodeSignature/CodeResources";
    // The detached CMS signature (DER) over CodeResources, carrying the certificate chain.
    static constexpr auto kSignaturePath = "Contents/_CodeSignature/CodeSignature";

    bool operator==(const CodeResources&) const = default;
};

}
