#pragma once

#include "platform/RegularFile.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>
#include <variant>

namespace tessera {

// A folder opened once, whose contents are then reached by relative paths of plain names
// ("Contents/Info.plist") that never pass through a symbolic link, so nothing reached through
// it lies outside it. Bundles from outside the program are read through one.
class ConfinedFolder {
public:
    enum class Kind {
        missing, // nothing there, or a component on the way is no folder
        regular,
        folder,
        other, // a link, a device, a pipe, a socket, or behind a link
    };

    // The folder at this path (the path itself may pass through links); nothing when it is not
    // a folder that can be opened.
    [[nodiscard]] static std::optional<ConfinedFolder> open(const QString& path);

    ConfinedFolder(ConfinedFolder&& other) noexcept;
    ConfinedFolder& operator=(ConfinedFolder&& other) noexcept;
    ConfinedFolder(const ConfinedFolder&) = delete;
    ConfinedFolder& operator=(const ConfinedFolder&) = delete;
    ~ConfinedFolder();

    const QString& path() const { return m_path; }

    // A folder below this one; nothing when it is missing, no folder, or a link.
    [[nodiscard]] std::optional<ConfinedFolder> folder(QStringView relative) const;

    Kind kind(QStringView relative) const;

    // A regular file that the user may execute.
    bool isExecutable(QStringView relative) const;

    // A regular file of at most `limit` bytes; a link on the way or at the end is `notRegular`.
    [[nodiscard]] std::variant<QByteArray, RegularFile::Failure> read(QStringView relative, qint64 limit) const;

    // A relative path of plain names: no empty, "." or ".." component, no NUL, not absolute.
    static bool isConfinedPath(QStringView relative);

    // Paths are confined by the kernel in one call where it can (Linux 5.6 and later), else one
    // component at a time. Tests walk on purpose to check the second way.
    static void forceComponentWalk(bool walk);

private:
    ConfinedFolder(int descriptor, QString path);

    // A descriptor of `relative` opened with `flags`, never through a link; -1 with errno set.
    int openInside(QStringView relative, int flags) const;

    int m_descriptor = -1;
    QString m_path;
};

}
