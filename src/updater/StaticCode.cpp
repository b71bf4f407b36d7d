/*
 * Tells a bundle from an image by file type alone; lstat does not follow a final link, so a link
 * matches neither kind.
 */
#include "updater/StaticCode.h"

#include <QFile>

#include <sys/stat.h>

namespace tessera {

std::optional<StaticCode> StaticCode::open(const QString& path)
{
    struct stat status {};
    if (path.isEmpty() || lstat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    if (S_ISDIR(status.st_mode))
        return StaticCode{path, Kind::bundle};
    if (S_ISREG(status.st_mode))
        return StaticCode{path, Kind::image};
    return std::nullopt;
}

}
