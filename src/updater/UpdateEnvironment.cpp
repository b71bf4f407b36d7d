#include "updater/UpdateEnvironment.h"

#include "platform/Bundle.h"
#include "updater/UpdatePackage.h"
#include "updater/UpdateRelease.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QSettings>
#include <QStandardPaths>

namespace tessera {

UpdateEnvironment UpdateEnvironment::running(std::optional<UpdateVersion> current)
{
    UpdateEnvironment environment;
    environment.settings = std::make_shared<QSettings>(QStringLiteral("Brenvale"), QStringLiteral("Tessera"));
    environment.calendar = [] { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; };
    const QString caches = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (!caches.isEmpty())
        environment.cache = caches + QStringLiteral("/com.brenvale.tessera/updates");
    environment.releaseBase = UpdateRelease::base();
    environment.bundle = Bundle::main().path();
    environment.current = current;
    environment.package = PackageContext::running();
    environment.openFile = [](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    environment.relaunch = [](const QString& application) { return UpdatePackage::scheduleRelaunch(application); };
    environment.quit = [] { QCoreApplication::quit(); };
    return environment;
}

}
