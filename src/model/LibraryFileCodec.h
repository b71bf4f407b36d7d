#pragma once

#include "model/FileError.h"
#include "model/LibraryFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QUrl>

namespace tessera {

// The JSON form of "Library.json". Reading takes every field as required (except the reserve and
// a tile's titles) and tests no range; LayoutBackup::validated() checks the layout afterwards.
class LibraryFileCodec {
public:
    // Fails with `undecodable` and the path of the first value that is missing or of the wrong kind.
    static FileResult<LibraryFile> decode(QByteArrayView bytes);
    // The compact form: sorted keys, no whitespace, "/" escaped. Fails with `unencodable` when a
    // number is not finite.
    static FileResult<QByteArray> encode(const LibraryFile& file);
    // The source folder comes back unchanged from a write and a read of the file.
    static bool storesSource(const QUrl& url);
};

}
