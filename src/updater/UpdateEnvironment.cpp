#include "updater/UpdateEnvironment.h"

#include "platform/Bundle.h"
#include "platform/DataFolders.h"
#include "platform/Workspace.h"
#include "updater/UpdatePackage.h"
#include "updater/UpdateRelease.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSettings>

namespace tessera {

UpdateEnvironment UpdateEnvironment::running(std::optional<UpdateVersion> current, Workspace& workspace)
{
    UpdateEnvironment environment;
    environment.settings = std::make_shared<QSettings>(QStringLiteral("Brenvale"), QStringLiteral("Tessera"));
    environment.calendar = [] { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; };
    if (const QString cache = cacheFolder(); !cache.isEmpty())
        environment.cache = cache + QStringLiteral("/updates");
    environment.releaseBase = UpdateRelease::base();
    environment.bundle = Bundle::main().path();
    environment.current = current;
    environment.package = PackageContext::running();
    environment.openedImages = qEnvironmentVariable("XDG_RUNTIME_DIR");
    environment.reveal = [&workspace](const QString& path) { workspace.reveal(path); };
    environment.relaunch = [](const QString& application) { return UpdatePackage::scheduleRelaunch(application); };
    environment.quit = [] { QCoreApplication::quit(); };
    return environment;
}

}
