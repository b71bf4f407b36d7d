#include "TestEnvironment.h"

#include <QDir>

namespace tessera::test {

QString home()
{
    return qEnvironmentVariable("HOME");
}

QString outputFolder()
{
    QString folder = qEnvironmentVariable("TESSERA_TEST_OUTPUT");
    if (folder.isEmpty())
        folder = QStringLiteral(TESSERA_TEST_OUTPUT_DIR);
    QDir().mkpath(folder);
    return folder;
}

QString bundleFolder()
{
    return QStringLiteral(TESSERA_BUNDLE_DIR);
}

}
