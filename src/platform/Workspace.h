#pragma once

#include "platform/LinkOpener.h"

#include <QDBusConnection>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tessera {

// What the launcher asks of the desktop for one application: start it, show it in the file
// manager, move it to the Trash, and tell whether it runs. Main thread only; tests put a fake in
// its place.
class Workspace {
public:
    // Starts a copy that is no bundle (a desktop entry); nothing on success, else why not.
    using EntryLauncher = std::function<std::optional<QString>(const QString& path, std::optional<quint32> userTime)>;

    virtual ~Workspace() = default;

    // Starts the application of the bundle at `bundle` ("<Name>.app") by running its
    // Contents/MacOS/<CFBundleExecutable> directly: no arguments and no shell, in a session of its
    // own, the standard streams on /dev/null, the home as working folder and our environment; it
    // is never left a zombie when it ends. Only a plain file name whose canonical path stays in
    // Contents/MacOS and that is a regular executable file is run.
    // With the X server time of the user's action, the start carries a start-up id with it, so
    // that the window manager gives the new window the focus. Nothing once the process runs;
    // otherwise why it does not, for the user: our own text for a refused bundle, the system's
    // for a failed start.
    [[nodiscard]] virtual std::optional<QString> openApplication(const QString& bundle,
                                                                 std::optional<quint32> userTime = std::nullopt) = 0;

    // Shows the file or folder selected in the file manager (org.freedesktop.FileManager1 on the
    // session bus), else opens the folder that holds it. Returns at once.
    virtual void reveal(const QString& path) = 0;

    // Moves the file or folder to the user's Trash. Nothing on success, else the system's text.
    [[nodiscard]] virtual std::optional<QString> moveToTrash(const QString& path) = 0;

    // A process of the user runs from inside the bundle: its executable, or for a script the
    // absolute path its interpreter was given, lies in the bundle's folder.
    [[nodiscard]] virtual bool isRunning(const QString& bundle) const = 0;

    // The desktop's: processes spawned directly, the file manager on `session` (by default the
    // session bus, connected on first use), else `folders` for the folder, Qt's Trash, and the
    // processes in /proc. `entries` starts the copies that are desktop entries (".desktop" files);
    // without it they are refused like any other file that is no bundle.
    static std::unique_ptr<Workspace> create(std::optional<QDBusConnection> session = std::nullopt,
                                             LinkOpener folders = LinkOpener(), EntryLauncher entries = &launchEntry);

    // A desktop entry started through GIO, with the entry's own failure as a text for the user.
    [[nodiscard]] static std::optional<QString> launchEntry(const QString& path, std::optional<quint32> userTime);
};

}
