#pragma once

#include "updater/CodeKind.h"
#include "updater/PackageContext.h"
#include "updater/PreparedUpdate.h"
#include "updater/UpdateRelease.h"
#include "updater/UpdateFailure.h"
#include "updater/UpdateVersion.h"

#include <QString>
#include <QStringList>

namespace tessera {

// Turns a downloaded disk image into a verified copy of the application beside the installed one,
// swaps the two bundles and schedules the relaunch. Every operation blocks its thread; `prepare`
// and `verifyImage` belong in background work, `install` and `scheduleRelaunch` on the main thread.
class UpdatePackage {
public:
    static constexpr auto kIdentifier = "com.brenvale.tessera";
    static constexpr auto kExecutable = "Tessera";
    static constexpr auto kBundleName = "Tessera.app";
    static constexpr int kRelaunchPasses = 150;

    // The byte check, the image's own signature and the assessment tool's verdict.
    static UpdateResult<void> verifyImage(const QString& image, const UpdateRelease& release, const PackageContext& context);

    // Checks the image, attaches it to a fresh private mount folder, stages its "Tessera.app" and
    // detaches it again; no mount folder remains, whatever the outcome. A release that is not newer
    // than `current` fails with `invalidPackage` before the image is read.
    static UpdateResult<PreparedUpdatePointer> prepare(const QString& image, const UpdateRelease& release, const UpdateVersion& current,
                                                       const QString& target, const PackageContext& context);

    // Attaches the image read-only to the empty folder `mount` with the disk-image tool.
    static UpdateResult<void> attach(const QString& image, const QString& mount, const PackageContext& context);
    // Detaches the image at `mount` by force with the disk-image tool `tool`; its verdict is not
    // asked for.
    static void detach(const QString& mount, const QString& tool);

    // Checks the bundle `source` from a mounted image and, when the target can be replaced and a
    // replacement folder can be had, copies it there and checks the copy. Without either, the
    // update has no `scratch` and is installed by hand.
    static UpdateResult<PreparedUpdatePointer> stage(const QString& source, const QString& image, const UpdateRelease& release,
                                                     const QString& target, const PackageContext& context);

    // Whether the application at this path may be swapped in place: not translocated, not on a
    // removable or read-only volume, not in a Trash, not in a build tree; its folder writable and
    // the application deletable by this user. Never fails.
    static bool canReplace(const QString& application);
    // The part of `canReplace` read from the path text alone.
    static bool excludedPath(const QString& path);

    // Checks both bundles again and exchanges them in one rename. Afterwards the target holds the
    // new application and the staged path the previous one.
    static UpdateResult<void> install(const PreparedUpdate& update, const UpdateVersion& current, const QString& target,
                                      const PackageContext& context);

    // Starts the shell that waits for this process to end and then opens the application again;
    // it gives up after 150 passes 0.2 s apart. Returns the shell's process identifier once it runs.
    static UpdateResult<qint64> scheduleRelaunch(const QString& application);
    // The same for another process, with another pass count and interval (seconds, in decimal).
    static UpdateResult<qint64> scheduleRelaunch(const QString& application, qint64 process, int passes, const QString& interval);

    // The constant text of the relaunch script run by /bin/sh.
    static const QString& relaunchScript();

private:
    static UpdateResult<void> run(const QString& tool, const QStringList& arguments);
    static UpdateResult<void> verify(const QString& path, CodeKind kind, const PackageContext& context);
    static UpdateResult<void> checkBundle(const QString& bundle, const UpdateVersion& version);
    static UpdateResult<qint64> startRelaunch(const QStringList& arguments);
};

}
