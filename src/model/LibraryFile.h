#pragma once

#include "model/Activity.h"
#include "model/ArrangementState.h"
#include "model/LayoutReserve.h"
#include "model/Preferences.h"

#include <QMap>
#include <QString>

#include <optional>

namespace tessera {

// Everything the launcher keeps between runs: "Library.json".
struct LibraryFile {
    qint64 format = 1;
    Preferences settings;
    ArrangementState layout;
    qint64 page = 0;
    qint64 imported = 0;
    bool initialized = false;
    QMap<QString, Activity> activity; // by application id
    std::optional<LayoutReserve> reserve;

    // Brings the layout in step with a new catalog after a scan at `now` (seconds since 1970),
    // keeping the grid in reserve while applications of it are missing.
    void rescan(const Catalog& catalog, double now);

    bool operator==(const LibraryFile&) const = default;
};

}
