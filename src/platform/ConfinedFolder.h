#pragma once

#include "platform/FileDescriptor.h"
#include "platform/RegularFile.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>
#include <variant>

namespace tessera {

// A folder opened once, whose contents are then reached by relative paths of plain names
// ("Contents/Info.plist"), so nothing reached through it lies outside it. Bundles from outside the
// program are read through one.
class ConfinedFolder {
public:
    enum class Kind {
        missing, // nothing there, or a component on the way is no folder
        regular,
        folder,
        other, // a device, a pipe, a socket, or a link that is refused or leaves the folder
    };

    // What a symbolic link below the folder means on the way to a file.
    enum class Links {
        refuse, // no link is passed, neither on the way nor at the end
        inside, // links are followed as long as every step stays inside the folder; an absolute
                // link, or one that climbs above the folder, is refused
    };

    // The folder at this path (the path itself may pass through links); nothing when it is not
    // a folder that can be opened. Folders reached through it keep its rule for links.
    [[nodiscard]] static std::optional<ConfinedFolder> open(const QString& path, Links links = Links::refuse);

    // The same for a path that must not itself be a link, with the reason when it cannot be had:
    // `notRegular` for a link, and `unreadable` with the system's error number otherwise
    // (ENOTDIR for something that is no folder).
    [[nodiscard]] static std::variant<ConfinedFolder, RegularFile::Error> openPlain(const QString& path, Links links = Links::refuse);

    ConfinedFolder(ConfinedFolder&& other) noexcept = default;
    ConfinedFolder& operator=(ConfinedFolder&& other) noexcept = default;

    const QString& path() const { return m_path; }
    Links links() const { return m_links; }
    // The folder's own descriptor, borrowed (to list the folder); valid while the folder lives.
    int descriptor() const { return m_descriptor.get(); }

    // A folder below this one; nothing when it is missing, no folder, or behind a refused link.
    [[nodiscard]] std::optional<ConfinedFolder> folder(QStringView relative) const;

    [[nodiscard]] Kind kind(QStringView relative) const;

    // A regular file that the user may execute.
    [[nodiscard]] bool isExecutable(QStringView relative) const;

    // A regular file of at most `limit` bytes; a refused link on the way or at the end is
    // `notRegular`, a path that is not confined (see isConfinedPath) `unreadable`.
    [[nodiscard]] std::variant<QByteArray, RegularFile::Failure> read(QStringView relative, qint64 limit) const;

    // The regular file at `relative`, opened for reading (never blocking on a pipe), with the
    // reason when it cannot be: `notRegular` for anything but a regular file or a refused link;
    // `unreadable` with the system's error number otherwise (EINVAL for a path not confined).
    [[nodiscard]] std::variant<FileDescriptor, RegularFile::Error> openFile(QStringView relative) const;

    // A single path component that stays in its folder: not empty, ".", "..", and without "/" or NUL.
    [[nodiscard]] static bool isPlainName(QStringView name);
    // A relative path of plain names: not absolute, and no empty, "." or ".." component.
    [[nodiscard]] static bool isConfinedPath(QStringView relative);

    // Paths are confined by the kernel in one call where it can (Linux 5.6 and later), else one
    // component at a time. Tests walk on purpose to check the second way.
    static void forceComponentWalk(bool walk);

private:
    ConfinedFolder(FileDescriptor descriptor, QString path, Links links);

    // A descriptor of `relative` opened with `flags` under this folder's rule for links; invalid
    // with errno set on failure (ELOOP for a refused link, EXDEV for a way out).
    FileDescriptor openInside(QStringView relative, int flags) const;

    FileDescriptor m_descriptor;
    QString m_path;
    Links m_links = Links::refuse;
};

}
