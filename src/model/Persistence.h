#pragma once

#include "model/ArrangementState.h"
#include "model/FileError.h"
#include "model/LibraryFile.h"

#include <QByteArray>
#include <QString>

namespace tessera {

// The file store of the library document in one folder: "Library.json", its previous content
// "Previous.json", and unusable documents put aside as "Recovered-<UUID>.json". It holds no
// state beyond the folder; each call works on the disk as it finds it.
//
// Every write is durable and atomic: a temporary file in the target's folder is written, synced
// and renamed over the target, and the folder is synced, so that a crash or a power cut leaves
// either the old content or the new one.
class Persistence {
public:
    struct Loaded {
        LibraryFile file;
        // The file did not come from a usable "Library.json", which the next save must put aside.
        bool recovered = false;
    };

    static constexpr qint64 kImportLimit = 5'000'000; // the smallest size an import refuses

    explicit Persistence(QString folder) : m_folder(std::move(folder)) {}

    const QString& folder() const { return m_folder; }
    QString libraryPath() const;
    QString previousPath() const;

    // The first usable of "Library.json" and "Previous.json", else the default document. Never fails.
    Loaded read() const;
    // Writes the document, first backing up what it replaces: to "Previous.json", or when
    // `recovered` to a new "Recovered-" file. A "Library.json" that cannot be read is moved aside
    // as a "Recovered-" file rather than replaced. Nothing is replaced unless its backup succeeded.
    FileResult<void> save(const LibraryFile& file, bool recovered) const;

    // The layout as an export document, in the pretty form.
    static FileResult<void> exportLayout(const ArrangementState& layout, const QString& path);
    // A layout from an export (or library) document: a regular file below the import limit that
    // decodes and validates.
    static FileResult<ArrangementState> importLayout(const QString& path);

private:
    QString recoveredPath() const;

    QString m_folder;
};

}
