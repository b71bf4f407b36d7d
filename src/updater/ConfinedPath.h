#pragma once

#include "platform/ConfinedFolder.h"
#include "platform/FileDescriptor.h"
#include "updater/UpdateFailure.h"

#include <QByteArray>
#include <QString>

namespace tessera {

// The updater's reads below a bundle folder: platform's ConfinedFolder with no link allowed
// anywhere, its failures told as the updater tells them. A link, a path that is not confined
// ("..", "." or an empty component), a FIFO, a device or a file over its bound is the package's
// fault (`invalidPackage`); any other error passes through as a file error.
namespace ConfinedPath {

// Opens a folder that must not itself be a link.
[[nodiscard]] UpdateResult<ConfinedFolder> openFolder(const QString& path);
// Opens the regular file at `relative` below `root` for reading.
[[nodiscard]] UpdateResult<FileDescriptor> openFile(const ConfinedFolder& root, const QString& relative);
// Reads the regular file at `relative` below `root`, at most `limit` bytes.
[[nodiscard]] UpdateResult<QByteArray> read(const ConfinedFolder& root, const QString& relative, qint64 limit);

// How the updater tells a failure of platform's file reading.
[[nodiscard]] UpdateFailure failureOf(const RegularFile::Error& error);

}

}
