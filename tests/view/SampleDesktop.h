#pragma once

#include "model/AppEntry.h"
#include "model/Grid.h"

#include <QString>

namespace tessera::test {

// The applications of a desktop as the launcher's pictures show them, with Arabic names for
// many, as bundles often carry: a full first page with a folder of utilities, the live clock and
// calendar, and a short second page.
Catalog desktopCatalog();
Grid desktopGrid();
// The id of a desktop application by its English name.
QString desktopID(const char* name);

}
