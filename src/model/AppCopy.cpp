#include "model/AppCopy.h"

#include <QFileInfo>

namespace tessera {

QString AppCopy::fileName() const
{
    QString path = url.path(QUrl::FullyDecoded);
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return QFileInfo(path).completeBaseName();
}

}
