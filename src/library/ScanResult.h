#pragma once

#include "model/AppEntry.h"

#include <QSet>
#include <QUrl>

namespace tessera {

// The outcome of one catalog scan.
struct ScanResult {
    Catalog entries;          // by AppEntry::id
    QSet<QUrl> directories;   // every folder whose contents were listed; at most 8,000
    QSet<QUrl> inaccessible;  // folders that exist but could not be listed, and missing sources

    bool operator==(const ScanResult&) const = default;
};

}
