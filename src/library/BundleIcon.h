#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

namespace tessera {

// The icon an application bundle carries in its resources: the ICNS or PNG file that its
// information keys "CFBundleIconFile" or "CFBundleIconName" name in Contents/Resources.
class BundleIcon {
public:
    // The bundle's icon fitted into a transparent square of `pixels`; nothing when the bundle
    // names no icon, or the file is missing, not a regular file, too large or not decodable.
    [[nodiscard]] static std::optional<QImage> read(const QString& bundlePath, int pixels);

    // ICNS or PNG bytes, fitted into a transparent square of `pixels`. From an ICNS container the
    // smallest image at least that large is taken, or else the largest.
    [[nodiscard]] static std::optional<QImage> decode(const QByteArray& bytes, int pixels);

    // The image in premultiplied form, scaled to fit a transparent square of `pixels`.
    static QImage fitted(const QImage& image, int pixels);

    // What the desktop shows for an application whose bundle gives no icon of its own.
    static QImage generic(int pixels);

    // The running application's own icon, from its main bundle; the generic one when it has none.
    static QImage application(int pixels);

    // Icon files larger than this are refused before they are read.
    static constexpr qint64 kMaxFileBytes = 32 * 1024 * 1024;
};

}
