#pragma once

#include <QByteArrayView>
#include <QString>

namespace tessera {

// The writing side of the cache folder's files: whatever a reader finds there is a whole file,
// the old one or the new one, never a part.
namespace CacheFile {

// Makes every missing folder of the path, parents first, owner-only. Failures are ignored: the
// write that follows reports them.
void makeFolders(const QString& folder);

// Writes the bytes to a new file beside `path` and renames it over `path`; false on failure,
// when nothing is left behind. A link put in the file's place is replaced, never followed.
[[nodiscard]] bool replace(const QString& path, QByteArrayView bytes);

}

}
