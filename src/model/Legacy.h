#pragma once

#include "model/Grid.h"

#include <QString>

#include <optional>

namespace tessera {

// The take-over of the page layout that the user built in the system's own launcher, from its
// SQLite database. The database belongs to the operating system: it is only ever copied, and
// the private copy is read with fixed statements in SQLite's defensive mode.
struct Legacy {
    Legacy() = delete;

    static constexpr qint64 kMinimumSize = 1;
    static constexpr qint64 kMaximumSize = 128'000'000;
    static constexpr int kRowLimit = 25'000;
    // The virtual-machine steps SQLite may take for one import before it is told to stop, so that
    // a database that is not what it claims (a view that never ends, say) cannot hold the import
    // up. A database of 30,000 items without indexes needs under 2,000,000.
    static constexpr qint64 kStepBudget = 20'000'000;

    // The system's database, or nothing when there is none readable (always so on Linux).
    [[nodiscard]] static std::optional<QString> database();
    // The database below a per-user system folder, when that file is readable.
    [[nodiscard]] static std::optional<QString> database(const QString& userFolder);

    // The pages, folders and applications of the database; nothing when it could not be read or
    // held no page. `fallback` titles folders that have no title of their own.
    [[nodiscard]] static std::optional<Grid> read(const QString& path, const QString& fallback, qint64 stepBudget = kStepBudget);
};

}
