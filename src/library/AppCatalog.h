#pragma once

#include "library/ScanResult.h"
#include "model/AppCopy.h"
#include "model/Language.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace tessera {

class DesktopMemory;

// Finds the installed applications: reads single bundles and walks the application folders.
// It keeps no state; everything it touches is the disk and values, so it runs on any thread.
class AppCatalog {
public:
    AppCatalog() = delete;

    // One accepted bundle, before the copies of one application are merged.
    struct Candidate {
        QString id;
        QString name;
        QHash<Language, QString> localizedNames;
        QString category;
        double added = 0;
        bool utility = false;
        bool storeGame = false;
        AppCopy copy;
        qint64 priority = 3; // 0 system, 1 Applications, 2 the user's Applications, 3 elsewhere

        bool operator==(const Candidate&) const = default;
    };

    // How a bundle comes to be read.
    enum class Reading {
        scanned,    // met during a scan: helpers, agents and excluded identifiers are refused
        explicitly, // the user pointed at this very bundle
    };

    enum class Keychain { skip, include };

    // The fixed places that rank copies and name system applications. Tests state their own,
    // below a temporary folder.
    struct Places {
        QString system;           // "/System"
        QString applications;     // "/Applications"
        QString userApplications; // "Applications" in the home folder
        QUrl keychain;            // the keychain application, read besides the walk
        // The folders of the desktop's own entries, read after the walk, the one that masks
        // first; none unless given (the standard places take the desktop's).
        QStringList desktopEntries = {};

        // The places of this machine, built once on first use.
        static const Places& standard();
        // The three application folders below these places, in scan order.
        QList<QUrl> baseDirectories() const;
    };

    // Identifiers a scan never catalogues; the launcher itself is refused even when explicit.
    static const QSet<QString>& excluded();
    static const QUrl& keychain();
    static const QList<QUrl>& baseDirectories();

    // Reads one bundle, or refuses it (nothing). Reports no error and changes nothing on disk.
    // Every file is read as a regular file of bounded size that lies inside the bundle.
    [[nodiscard]] static std::optional<Candidate> metadata(const QUrl& url, Reading reading, Language language,
                                             const Places& places = Places::standard());

    // Walks `roots` and then the user's sources `extra` (folders, or single ".app" bundles), then
    // the desktop entries of the places, and merges the copies that share an identifier into one
    // entry, preferred copy first. Bundles and entries are read on as many threads as the global
    // pool allows; the call blocks until all are done.
    // A memory of the desktop entries, kept from one scan to the next, spares reading again
    // the entries whose files did not change.
    static ScanResult scan(const QList<QUrl>& roots, const QList<QUrl>& extra, Keychain keychain,
                           Language language, const Places& places = Places::standard(),
                           DesktopMemory* desktopMemory = nullptr);
    // Makes the scan's reading threads ahead, which a first scan would otherwise make one by one
    // on its way; unused, they end after the thread pool's expiry time.
    static void prepareReaders();

private:
    // An accepted bundle and its path with every link resolved, by which a scan counts it once.
    struct Read {
        Candidate candidate;
        QString resolvedPath;
    };

    // `resolved`, when given, is the bundle's path with every link resolved, as the walk knows it.
    [[nodiscard]] static std::optional<Read> read(const QUrl& url, Reading reading, Language language, const Places& places,
                                    const std::optional<QString>& resolved = std::nullopt);
};

}
