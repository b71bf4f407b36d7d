#pragma once

#include "library/AppCatalog.h"
#include "model/Language.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>

#include <optional>

namespace tessera {

// What the scans made of each desktop entry, by its file, so that a rescan reads and parses
// again only the entries whose file changed. GIO keeps its own list of applications the same
// way, until a folder of entries changes: a program installed or removed while its entry stays
// as it was is noticed when Tessera starts again (and a launch of an entry whose program is
// gone says so). One per library; safe to use from several threads.
class DesktopMemory {
public:
    // A file's identity and its last change, as the kernel tells them.
    struct Stamp {
        quint64 device = 0;
        quint64 inode = 0;
        quint64 size = 0;
        qint64 modifiedNs = 0;
        qint64 changedNs = 0;
        double born = 0;     // birth time in seconds since 1970, 0 when unknown
        double modified = 0; // the modification time in seconds

        bool operator==(const Stamp&) const = default;
    };

    // The stamp of the file the path names, through a link to it; nothing when there is none.
    [[nodiscard]] static std::optional<Stamp> stamp(const QString& path);

    // What was made of the entry when its file bore the same stamp and ID, read for the same
    // language; nothing when it was never read so (an inner nothing is an entry refused).
    [[nodiscard]] std::optional<std::optional<AppCatalog::Candidate>> recall(const QString& path, const QString& id, const Stamp& stamp,
                                                               Language language) const;
    void remember(const QString& path, const QString& id, const Stamp& stamp, Language language,
                  const std::optional<AppCatalog::Candidate>& candidate);
    // Forgets the entries of every file but these, after a scan that met only these.
    void keepOnly(const QSet<QString>& paths);

    qsizetype size() const;

private:
    struct Known {
        QString id;
        Stamp stamp;
        Language language;
        std::optional<AppCatalog::Candidate> candidate;
    };

    mutable QMutex m_mutex;
    QHash<QString, Known> m_known;
};

}
