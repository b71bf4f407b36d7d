#include "model/AppEntry.h"

#include <QDir>

namespace tessera {
namespace {

const QLatin1String kSystemFolder("/System/");

}

bool AppEntry::isSystem() const
{
    // Safari is installed outside the system volume but belongs to the system all the same.
    if (id == QLatin1String("com.apple.safari"))
        return true;
    return !copies.isEmpty() && copies.first().url.path(QUrl::FullyDecoded).startsWith(kSystemFolder);
}

bool AppEntry::removable(const FileFacts& facts) const
{
    if (isSystem() || copies.size() != 1)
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
