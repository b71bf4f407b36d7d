#include "model/AppEntry.h"

#include <QDir>

namespace tessera {
namespace {

const QLatin1String kSystemFolder("/System/");

}

bool AppEntry::isSystem(const FileFacts& facts) const
{
    // Safari is installed outside the system volume but belongs to the system all the same.
    if (id == QLatin1String("com.apple.safari"))
        return true;
    if (copies.isEmpty())
        return false;
    const QString path = copies.first().url.path(QUrl::FullyDecoded);
    if (path.startsWith(kSystemFolder))
        return true;
    // The system's data folders (and flatpak's and snap's exports) lie outside the home folder;
    // the user's own entries, and the user's own flatpak installations, inside it.
    if (!path.endsWith(QLatin1String(".desktop")))
        return false;
    const QString home = QDir::cleanPath(facts.homePath());
    return home.isEmpty() || !QDir::cleanPath(path).startsWith(home + u'/');
}

bool AppEntry::removable(const FileFacts& facts) const
{
    if (isSystem(facts) || copies.size() != 1 || copies.first().isDesktopEntry())
        return false;
    const QString original = copies.first().url.toLocalFile();
    if (original.isEmpty())
        return false;
    const QString path = QDir::cleanPath(original);
    const QString home = facts.homePath();
    const bool underApplications = path.startsWith(QLatin1String("/Applications/"))
        || (!home.isEmpty() && path.startsWith(QDir::cleanPath(home + QLatin1String("/Applications")) + u'/'));
    if (!underApplications || !facts.isDeletable(path))
        return false;
    return !facts.resolvingSymlinks(original).startsWith(kSystemFolder);
}

}
