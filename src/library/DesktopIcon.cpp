/*
 * Turns the icon of a desktop entry into a square image. The way runs from the entry to its icon
 * name, from the name to a file, directly or through the theme, and from the file's bytes to a
 * picture; a step that fails ends it with no image. The theme index is the state that calls share,
 * and it is built once.
 */
#include "library/DesktopIcon.h"

#include "library/BundleIcon.h"
#include "platform/DesktopEntries.h"
#include "platform/RegularFile.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>

namespace tessera {

DesktopIcon::DesktopIcon(QString themeName, QStringList iconFolders)
    : m_themeName(std::move(themeName))
    , m_folders(std::move(iconFolders))
{
}

const IconTheme& DesktopIcon::theme() const
{
    // Threads that arrive during the load wait here; afterwards the theme is only read, so it
    // needs no lock.
    std::call_once(m_indexed, [this] { m_theme = IconTheme::load(m_themeName, m_folders); });
    return *m_theme;
}

std::optional<QImage> DesktopIcon::read(const QString& entryPath, int pixels) const
{
    auto entry = DesktopEntries::read(entryPath, {});
    const auto* read = std::get_if<DesktopEntries::Entry>(&entry);
    if (!read || read->icon.isEmpty())
        return std::nullopt;
    return named(read->icon, pixels);
}

std::optional<QImage> DesktopIcon::named(const QString& icon, int pixels) const
{
    if (icon.isEmpty() || pixels <= 0)
        return std::nullopt;
    // An absolute path does not touch the theme, so it does not cause the index to be loaded.
    const std::optional<QString> path = QDir::isAbsolutePath(icon) ? std::optional<QString>(icon) : theme().find(icon, pixels);
    if (!path)
        return std::nullopt;
    const auto bytes = RegularFile::read(*path, BundleIcon::kMaxFileBytes, RegularFile::Links::follow);
    const QByteArray* data = std::get_if<QByteArray>(&bytes);
    if (!data)
        return std::nullopt;
    return decode(*data, *path, pixels);
}

std::optional<QImage> DesktopIcon::decode(const QByteArray& bytes, QStringView fileName, int pixels)
{
    if (pixels <= 0)
        return std::nullopt;
    QByteArray copy = bytes; // QBuffer wants a non-const array; the copy shares the data.
    QBuffer buffer(&copy);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray format;
    // "A.PNG" gives "png"; a name such as "a.svgz" matches none and leaves the format empty, so
    // the content decides.
    for (const char* known : {"png", "svg", "xpm"})
        if (fileName.endsWith(u'.' + QLatin1String(known), Qt::CaseInsensitive))
            format = known;
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(format.isEmpty());
    // A vector is drawn at the size it is shown at, never scaled up from its own small size.
    if (reader.format() == "svg" || reader.format() == "svgz") {
        // At 256 pixels, a 48 by 24 drawing is rendered at 256 by 128; one without a usable size
        // fills the square.
        const QSize natural = reader.size();
        reader.setScaledSize(natural.isValid() && !natural.isEmpty() ? natural.scaled(pixels, pixels, Qt::KeepAspectRatio)
                                                                      : QSize(pixels, pixels));
    }
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return BundleIcon::fitted(image, pixels);
}

}
