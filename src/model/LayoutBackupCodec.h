#pragma once

#include "model/FileError.h"
#include "model/LayoutBackup.h"

#include <QByteArray>
#include <QByteArrayView>

namespace tessera {

// The JSON form of an exported layout: "format" and "layout". A library document reads as one
// too, since it holds both keys and the others are ignored.
class LayoutBackupCodec {
public:
    // Fails with `undecodable` and the path of the first value that is missing or of the wrong kind.
    static FileResult<LayoutBackup> decode(QByteArrayView bytes);
    // The pretty form: sorted keys, one member per line, "/" unescaped.
    static FileResult<QByteArray> encode(const LayoutBackup& backup);
};

}
