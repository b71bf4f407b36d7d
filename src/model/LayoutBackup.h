#pragma once

#include "model/ArrangementState.h"
#include "model/FileError.h"

namespace tessera {

// The export and import document; every layout read from disk passes its validation.
struct LayoutBackup {
    qint64 format = 1;
    ArrangementState layout;

    static constexpr qint64 kFormat = 1;
    static constexpr qsizetype kMaxPages = 5000;
    static constexpr qsizetype kMaxApps = 25000;
    static constexpr qsizetype kMaxHidden = 25000;

    // The layout, unchanged, when the format and the stored layout's limits hold: a known format,
    // a page size in range, bounded counts, and non-empty names and folders of at most 80
    // characters. Anything else fails with `corrupt`. The operations tidy the rest on the next
    // reconciliation.
    FileResult<ArrangementState> validated() const;
};

}
