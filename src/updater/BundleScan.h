#pragma once

#include "updater/CodeResources.h"
#include "updater/UpdateFailure.h"

#include <QMap>
#include <QString>

namespace tessera {

// Every entry of a bundle folder as a signature records it, read without following a link.
struct BundleScan {
    QMap<QString, CodeEntry> entries; // by relative path; the two signature files are left out
    bool special = false;             // a FIFO, socket or device was met (it is not in `entries`)

    // More entries than this, or deeper folders, refuse the bundle.
    static constexpr qsizetype kMostEntries = 100000;
    static constexpr int kDeepest = 64;

    // Fails with `invalidPackage` for a root that is a link or no folder, a name that is not UTF-8,
    // or too many or too deep entries; read errors pass through.
    static UpdateResult<BundleScan> of(const QString& root);

    // Whether the link at `path` resolves, through the links among `entries`, to a place inside
    // the bundle: a relative target that never climbs above the root on the way.
    static bool staysInside(const QMap<QString, CodeEntry>& entries, const QString& path);

    bool operator==(const BundleScan&) const = default;
};

}
