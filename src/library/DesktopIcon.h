#pragma once

#include "platform/IconTheme.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <mutex>
#include <optional>

namespace tessera {

// The icons that desktop entries name: an absolute file, or a name looked up in the desktop's
// icon theme. PNG, SVG and XPM files are read as bounded regular files and rendered at the size
// asked for. The theme is indexed on first need; after that any number of threads may ask.
class DesktopIcon {
public:
    explicit DesktopIcon(QString themeName, QStringList iconFolders = IconTheme::baseFolders());
    DesktopIcon(const DesktopIcon&) = delete;
    DesktopIcon& operator=(const DesktopIcon&) = delete;

    // The icon of the entry at the path fitted into a transparent square of `pixels`; nothing
    // when it names none, or the icon cannot be found or read.
    [[nodiscard]] std::optional<QImage> read(const QString& entryPath, int pixels) const;

    // The same for an icon as an entry names it.
    [[nodiscard]] std::optional<QImage> named(const QString& icon, int pixels) const;

    // The picture in the bytes of an icon file (by its name's extension, else by its content),
    // vectors rendered at the size, fitted into a square of `pixels`.
    [[nodiscard]] static std::optional<QImage> decode(const QByteArray& bytes, QStringView fileName, int pixels);

    const QString& themeName() const { return m_themeName; }

private:
    const IconTheme& theme() const;

    QString m_themeName;
    QStringList m_folders;
    mutable std::once_flag m_indexed;
    mutable std::optional<IconTheme> m_theme;
};

}
