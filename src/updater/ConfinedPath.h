#pragma once

#include "updater/UpdateFailure.h"

#include <QByteArray>
#include <QString>

namespace tessera {

// File access below a root folder that never follows a link: every component of the path is
// opened from its parent's descriptor with O_NOFOLLOW.
class ConfinedPath {
public:
    // Opens a folder that must not itself be a link. Returns the descriptor (the caller closes it).
    static UpdateResult<int> openFolder(const QString& path);
    // Opens the regular file at `relative` below the open folder `root` for reading. Returns the
    // descriptor (the caller closes it); a link or anything but a regular file on the way is
    // `invalidPackage`.
    static UpdateResult<int> openFile(int root, const QString& relative);
    // Reads the regular file at `relative` below the open folder `root`, at most `limit` bytes;
    // a longer file, a link or anything but a regular file anywhere on the way is `invalidPackage`.
    static UpdateResult<QByteArray> read(int root, const QString& relative, qint64 limit);
};

}
