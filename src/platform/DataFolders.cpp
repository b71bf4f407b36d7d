/*
 * Works out the data folders and the cache folder from the environment.
 */
#include "DataFolders.h"

#include <QDir>
#include <QStandardPaths>

namespace tessera {

QStringList dataFolders()
{
    const auto absolute = [](const QString& path) { return !path.isEmpty() && QDir::isAbsolutePath(path); };
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative home is replaced by the default, while a relative entry in the system list is
    // simply dropped.
    if (!absolute(home))
        home = QDir::homePath() + QStringLiteral("/.local/share");
    QString system = qEnvironmentVariable("XDG_DATA_DIRS");
    if (system.isEmpty())
        system = QStringLiteral("/usr/local/share/:/usr/share/");

    QStringList folders{QDir::cleanPath(home)};
    for (const QString& folder : system.split(u':', Qt::SkipEmptyParts))
        if (absolute(folder))
            folders.append(QDir::cleanPath(folder));
    // cleanPath() has removed trailing slashes, so "/usr/share/" and "/usr/share" count as
    // duplicates; the first one keeps its place.
    folders.removeDuplicates();
    return folders;
}

QString cacheFolder()
{
    const QString caches = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return caches.isEmpty() ? caches : caches + QStringLiteral("/com.brenvale.tessera");
}

}
