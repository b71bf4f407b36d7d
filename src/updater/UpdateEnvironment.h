#pragma once

#include "platform/Clock.h"
#include "platform/LinkOpener.h"
#include "updater/PackageContext.h"
#include "updater/UpdateFailure.h"
#include "updater/UpdateRoads.h"
#include "updater/UpdateVersion.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QSettings;

namespace tessera {

class Workspace;

// Everything the update controller takes from the running program, handed in so that tests can
// give their own settings, time, folders and requests.
struct UpdateEnvironment {
    // Where "updates.lastCheck", "updates.automatic", "updates.installOnQuit" and
    // "updates.deferredUntil" live.
    std::shared_ptr<QSettings> settings;
    Clock* clock = &Clock::system();
    // Seconds since 1970.
    std::function<double()> calendar;

    QString cache;   // the folder of downloaded disk images
    QUrl releaseBase; // the release folder on the update server

    QString bundle;                       // the running application's bundle, which an update replaces
    std::optional<UpdateVersion> current; // its version; none when it is missing or not canonical
    PackageContext package;

    // Where a disk image is attached for an installation by hand: a fresh folder inside, named
    // after the image.
    QString openedImages;
    // Shows a file selected in the file manager.
    std::function<void(const QString& path)> reveal;
    // Starts the process that opens the application again once this one has ended.
    std::function<UpdateResult<qint64>(const QString& application)> relaunch;
    // Ends the application through its normal quit sequence.
    std::function<void()> quit;
    // Opens the release notes.
    LinkOpener links;
    // Makes the check and installation roads on the first check or installation that needs them;
    // none when they cannot be had, and then that check or installation fails (the next tries again).
    std::function<std::unique_ptr<UpdateRoads>()> roads;

    // The running program's: its user settings, the system clock and calendar, the cache folder
    // "com.brenvale.tessera/updates", the release folder of the build, the main bundle,
    // $XDG_RUNTIME_DIR for opened images, the reveal of the shell's `workspace` (which outlives
    // the controller), the relaunch of UpdatePackage, QCoreApplication::quit and the roads of the
    // bundle's module.
    static UpdateEnvironment running(std::optional<UpdateVersion> current, Workspace& workspace);
};

}
