#pragma once

#include "library/Library.h"
#include "model/LibraryFile.h"
#include "platform/Clock.h"

#include <QString>

#include <memory>

namespace tessera::bench {

// A library that has scanned `catalog` and holds `file`, stored in `folder`, on `clock`; the
// program stops when the file cannot be written.
std::unique_ptr<Library> readyLibrary(const QString& folder, Clock& clock, const Catalog& catalog, const LibraryFile& file);

}
