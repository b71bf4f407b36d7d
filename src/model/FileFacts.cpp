/*
 * Answers questions about the real file system, using Qt for paths and POSIX calls for
 * permissions. Nothing is cached, so an answer holds only for the moment of the call.
 */
#include "model/FileFacts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace tessera {

QString FileFacts::homePath() const
{
    return QDir::homePath();
}

bool FileFacts::isDeletable(const QString& path) const
{
    const QByteArray item = QFile::encodeName(path);
    struct stat itemStat {};
    // `lstat` examines a symbolic link itself, so a link whose target is gone still counts as an
    // existing item.
    if (item.isEmpty() || lstat(item.constData(), &itemStat) != 0)
        return false;
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    // Removing an entry changes the folder, so the item's own write permission plays no part.
    if (access(folder.constData(), W_OK | X_OK) != 0)
        return false;
    struct stat folderStat {};
    if (stat(folder.constData(), &folderStat) != 0)
        return false;
    // In a sticky folder only the owner of the item or of the folder may remove it.
    const uid_t user = geteuid();
    if ((folderStat.st_mode & S_ISVTX) && user != 0 && itemStat.st_uid != user && folderStat.st_uid != user)
        return false;
    return true;
}

QString FileFacts::resolvingSymlinks(const QString& path) const
{
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return resolved.isEmpty() ? path : resolved;
}

const FileFacts& FileFacts::disk()
{
    static const FileFacts facts;
    return facts;
}

}
