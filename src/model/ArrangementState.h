#pragma once

#include "model/Activity.h"
#include "model/AppEntry.h"
#include "model/Arrangement.h"
#include "model/Grid.h"
#include "model/GridSize.h"
#include "model/Language.h"

#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

namespace tessera {

// Whether a reconciliation places the applications of a first layout (system applications
// first) or those that arrived later (in the order they were added).
enum class Reconciliation { initial, later };

// The user's layout: the pages, their size, custom names and hidden applications.
struct ArrangementState {
    Grid grid;
    GridSize size;
    QMap<QString, QString> aliases; // by application id
    QSet<QString> hidden;

    // Builds the first layout: from the legacy grid when it still holds an installed application,
    // else from the built-in lists. Returns how many applications the legacy grid gave.
    qint64 initialize(const Catalog& catalog, Language language, const std::optional<Grid>& legacy);
    // Removes what is gone or hidden and places what is new.
    void reconcile(const Catalog& catalog, Language language, Reconciliation mode);
    // The entry's name in the language.
    static QString label(const AppEntry& entry, Language language);

    // Takes over a valid new page size, keeping the break after every page that was not full.
    void resize(GridSize newSize);
    // Sorts the top-level tiles once by the mode and pours them into pages.
    void arrange(Arrangement mode, const Catalog& catalog, Language language, const QMap<QString, Activity>& activity);

    bool operator==(const ArrangementState&) const = default;
};

}
