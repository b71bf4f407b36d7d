/*
 * Reconciles the layout after a scan, starting from the reserved grid while it lasts, so returning
 * applications regain their places.
 */
#include "model/LibraryFile.h"

namespace tessera {

void LibraryFile::rescan(const Catalog& catalog, double now)
{
    if (reserve && now >= reserve->expires)
        reserve.reset();
    Grid base = reserve ? reserve->grid : layout.grid;

    bool missing = false;
    for (const QString& id : base.apps())
        if (!catalog.contains(id) && !layout.hidden.contains(id)) {
            missing = true;
            break;
        }
    // An existing reserve keeps its first expiry however many scans follow: created at 1000, it
    // lapses at 605800.
    if (!missing)
        reserve.reset();
    else if (!reserve)
        reserve = LayoutReserve{base, now + LayoutReserve::kLifetime};

    layout.grid = std::move(base);
    layout.reconcile(catalog, settings.language, Reconciliation::later);
}

}
