/*
 * Derives a copy's name and kind from its decoded URL path alone, without reading the disk.
 */
#include "model/AppCopy.h"

namespace tessera {

QString AppCopy::fileName() const
{
    QString path = url.path(QUrl::FullyDecoded);
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    // Only the last dot counts: "Foo.1.app" gives "Foo.1".
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

bool AppCopy::isDesktopEntry() const
{
    return url.path(QUrl::FullyDecoded).endsWith(QLatin1String(".desktop"));
}

}
