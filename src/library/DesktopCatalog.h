#pragma once

#include "library/AppCatalog.h"
#include "library/DesktopMemory.h"
#include "model/Language.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <optional>

namespace tessera {

// The desktop's own applications in the catalog: the desktop entries of the XDG data folders,
// one copy each, whose file is the copy's URL. The entries are read by GIO (platform's
// DesktopEntries); this finds them and turns each into a catalog candidate.
class DesktopCatalog {
public:
    DesktopCatalog() = delete;

    // One entry to read: its file, and its desktop file ID.
    struct File {
        QString path;
        QString id;

        bool operator==(const File&) const = default;
    };

    struct Walk {
        QList<File> files;        // in folder order; an ID met before masks every later file of it
        QSet<QString> listed;     // the folders listed, subfolders included
        QSet<QString> inaccessible; // folders that exist but could not be listed
    };

    // Lists the applications folders in order, each with its subfolders (links to folders are
    // not followed), listing at most `folderLimit` folders. Only files whose name ends in
    // ".desktop" hold an ID; any kind of file takes the ID, so that a broken or hidden entry of
    // the user's masks the system's as it does on every desktop.
    static Walk walk(const QStringList& folders, qsizetype folderLimit);

    // Reads one entry as a candidate, or refuses it (nothing): an entry GIO does not read as an
    // application, a hidden one, and during a scan one that the desktop keeps out of its lists
    // (NoDisplay, OnlyShowIn, NotShowIn). With a memory, an entry whose file did not change
    // since a scan read it is not read again.
    [[nodiscard]] static std::optional<AppCatalog::Candidate> candidate(const File& file, AppCatalog::Reading reading, Language language,
                                                          DesktopMemory* memory = nullptr);

    // The candidates of the files a walk found, in their order, as a scan reads them: the files
    // are read and parsed on the pool's threads, and GIO's part of each entry follows on the
    // calling thread. With a memory, only the entries whose files changed since are read; the
    // memory then forgets every file but these.
    static QList<std::optional<AppCatalog::Candidate>> candidates(const QList<File>& files, Language language,
                                                                  QThreadPool& pool, DesktopMemory* memory = nullptr);

    // The same for an entry known by its path alone, as a copy's URL gives it: its ID comes from
    // the first of `folders` that holds it. Nothing when it lies in none of them.
    [[nodiscard]] static std::optional<AppCatalog::Candidate> metadata(const QString& path, AppCatalog::Reading reading,
                                                         Language language, const QStringList& folders);

    // The catalog identifier of the entry at `path` while it is still an application to start:
    // GIO reads it and it is not hidden, or GIO refuses it only because its program is missing
    // (its start then fails with the reason). Nothing when it lies in none of `folders` or is
    // no application entry any more.
    [[nodiscard]] static std::optional<QString> launchable(const QString& path, const QStringList& folders);

    // The catalog identifier of a desktop file ID: the ID in lower case, ".desktop" kept.
    static QString identifier(const QString& fileId);

    // The desktop locale of an interface language: "zh_CN" for Chinese, "pt_BR", "de".
    static QString locale(Language language);

private:
    // The entry at `path` with its ID from the first of `folders` that holds it.
    static std::optional<File> locate(const QString& path, const QStringList& folders);
    [[nodiscard]] static std::optional<AppCatalog::Candidate> read(const File& file, AppCatalog::Reading reading, Language language,
                                                     const DesktopMemory::Stamp& stamp);
};

}
