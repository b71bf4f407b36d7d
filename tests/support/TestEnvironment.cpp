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
        folder = home() + "/test-output";
    QDir().mkpath(folder);
    return folder;
}

QString bundleFolder()
{
    return QStringLiteral(TESSERA_BUNDLE_DIR);
}

}
