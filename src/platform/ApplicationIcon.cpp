/*
 * Renders the application's icon as a square of device pixels, preferring the window icon and
 * falling back to the bundle's SVG.
 */
#include "ApplicationIcon.h"

#include "platform/Bundle.h"
#include "platform/RegularFile.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>

#include <cmath>
#include <variant>

namespace tessera {
namespace {

constexpr qint64 kLargestPicture = 1 << 20;

QImage bundlePicture(int pixels)
{
    const auto path = Bundle::main().resourcePath(u"Pictures/Tessera.svg");
    if (!path)
        return {};
    auto bytes = RegularFile::read(*path, kLargestPicture);
    if (!std::holds_alternative<QByteArray>(bytes))
        return {};
    // The buffer reads from `bytes` in place, so `bytes` must outlive the reader.
    QBuffer buffer(&std::get<QByteArray>(bytes));
    QImageReader reader(&buffer, "svg");
    // Set before reading, so the SVG is rendered at this size and not scaled afterwards.
    reader.setScaledSize(QSize(pixels, pixels));
    return reader.read();
}

}

QImage ApplicationIcon::image(qreal side, qreal pixelRatio)
{
    // Written as negations so that NaN is refused too.
    if (!(side > 0) || !(pixelRatio > 0))
        return {};
    // Rounded up: 16.5 points at ratio 1.5 are 24.75, hence 25 pixels.
    const int pixels = int(std::ceil(side * pixelRatio));
    QImage image;
    if (const QIcon given = QGuiApplication::windowIcon(); !given.isNull())
        image = given.pixmap(QSize(pixels, pixels)).toImage();
    else
        image = bundlePicture(pixels);
    if (image.isNull())
        return {};
    // An icon may return another size than asked.
    if (image.width() != pixels || image.height() != pixels)
        image = image.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    image.setDevicePixelRatio(pixelRatio);
    return image;
}

}
