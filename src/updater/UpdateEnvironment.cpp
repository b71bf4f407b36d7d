/*
 * Binds the updater's needs to the real process: plain values are read once here, while the clock,
 * reveal, relaunch, quit and roads become lambdas that do their work when called. What cannot be
 * found stays empty, and building the environment goes on without it.
 */
#include "updater/UpdateEnvironment.h"

#include "platform/Bundle.h"
#include "platform/DataFolders.h"
#include "platform/Workspace.h"
#include "updater/UpdatePackage.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSettings>

namespace tessera {

UpdateEnvironment UpdateEnvironment::running(std::optional<UpdateVersion> current, Workspace& workspace)
{
    UpdateEnvironment environment;
    environment.settings = std::make_shared<QSettings>(QStringLiteral("Brenvale"), QStringLiteral("Tessera"));
    // Dividing as a double keeps the fraction: 1500 ms becomes 1.5 s.
    environment.calendar = [] { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; };
    // Without this test an empty cache folder would turn into "/updates" at the file system's
    // root.
    if (const QString cache = cacheFolder(); !cache.isEmpty())
        environment.cache = cache + QStringLiteral("/updates");
    // What UpdateRelease::base() gives; the release itself lives in the roads' module.
    environment.releaseBase = QUrl(QStringLiteral(TESSERA_RELEASE_BASE));
    environment.bundle = Bundle::main().path();
    environment.current = current;
    environment.package = PackageContext::running();
    environment.openedImages = qEnvironmentVariable("XDG_RUNTIME_DIR");
    environment.reveal = [&workspace](const QString& path) { workspace.reveal(path); };
    environment.relaunch = [](const QString& application) { return UpdatePackage::scheduleRelaunch(application); };
    environment.quit = [] { QCoreApplication::quit(); };
    // Outside a bundle there is no module, so no check or installation.
    if (const QString contents = Bundle::main().contentsPath(); !contents.isEmpty()) {
        const QString module = contents + QLatin1Char('/') + QLatin1String(UpdateRoads::kModule);
        // Captures the path by value because `module` ends with this block. Without a contents
        // path `roads` stays an empty std::function, which has to be tested before it is called.
        environment.roads = [module] { return UpdateRoads::load(module); };
    }
    return environment;
}

}
