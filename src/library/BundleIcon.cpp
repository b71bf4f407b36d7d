#include "library/BundleIcon.h"

#include "platform/Bundle.h"
#include "platform/ConfinedFolder.h"
#include "platform/PropertyList.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <QtEndian>

#include <array>

namespace tessera {
namespace {

const QByteArray kPngSignature("\x89PNG\r\n\x1a\n", 8);
const QByteArray kIcnsMagic("icns", 4);

// The elements of an ICNS container that may hold a PNG stream, with their width in pixels.
struct IcnsElement {
    const char* type;
    int pixels;
};
constexpr std::array<IcnsElement, 11> kPngElements = {{
    {"icp4", 16}, {"icp5", 32}, {"icp6", 64}, {"ic07", 128}, {"ic08", 256}, {"ic09", 512},
    {"ic10", 1024}, {"ic11", 32}, {"ic12", 64}, {"ic13", 256}, {"ic14", 512},
}};

int pngElementPixels(QByteArrayView type)
{
    for (const IcnsElement& element : kPngElements)
        if (type == QByteArrayView(element.type, 4))
            return element.pixels;
    return 0;
}

// Whether an image of `size` pixels serves a square of `wanted` better than the best so far:
// the smallest that is large enough, else the largest.
bool better(int size, int best, int wanted)
{
    if (best == 0)
        return true;
    if (size >= wanted)
        return best < wanted || size < best;
    return best < wanted && size > best;
}

std::optional<QImage> decodeWith(const QByteArray& bytes, const char* format)
{
    QByteArray copy = bytes; // QBuffer wants a non-const array; the copy shares the data.
    QBuffer buffer(&copy);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

// The best PNG stream of an ICNS container, found by walking its elements ourselves so that
// only the chosen image is decoded. Nothing when the container holds no PNG element.
std::optional<QByteArray> bestPngElement(const QByteArray& bytes, int pixels)
{
    const auto size = bytes.size();
    if (size < 8)
        return std::nullopt;
    const qint64 declared = qFromBigEndian<quint32>(bytes.constData() + 4);
    const qint64 end = std::min<qint64>(declared, size);
    QByteArray best;
    int bestPixels = 0;
    qint64 offset = 8;
    while (offset + 8 <= end) {
        const QByteArrayView type(bytes.constData() + offset, 4);
        const qint64 length = qFromBigEndian<quint32>(bytes.constData() + offset + 4);
        if (length < 8 || offset + length > end)
            break;
        const QByteArrayView payload(bytes.constData() + offset + 8, length - 8);
        const int elementPixels = pngElementPixels(type);
        if (elementPixels > 0 && payload.startsWith(kPngSignature) && better(elementPixels, bestPixels, pixels)) {
            best = payload.toByteArray();
            bestPixels = elementPixels;
        }
        offset += length;
    }
    if (bestPixels == 0)
        return std::nullopt;
    return best;
}

// Older ICNS elements (run-length coded bitmaps with masks) go through Qt's ICNS plugin, which
// can only tell an image's size by decoding it.
std::optional<QImage> decodeIcnsWithPlugin(const QByteArray& bytes, int pixels)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&buffer, "icns");
    reader.setDecideFormatFromContent(false);
    const int count = reader.imageCount();
    QImage best;
    for (int i = 0; i < count; ++i) {
        if (!reader.jumpToImage(i))
            break;
        const QImage image = reader.read();
        if (image.isNull())
            continue;
        if (best.isNull() || better(image.width(), best.width(), pixels))
            best = image;
    }
    if (best.isNull())
        return std::nullopt;
    return best;
}

std::optional<QString> text(const QVariantMap& info, const QString& key)
{
    const QVariant value = info.value(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

// The resource names the information keys point at, most direct first. A "CFBundleIconFile"
// without extension means an ICNS file; "CFBundleIconName" names an asset, which a bundle here
// ships as a loose ICNS or PNG file of that name.
QStringList iconNames(const QVariantMap& info)
{
    QStringList names;
    if (const auto file = text(info, QStringLiteral("CFBundleIconFile")); file && !file->isEmpty()) {
        if (QFileInfo(*file).suffix().isEmpty())
            names.append(*file + QStringLiteral(".icns"));
        names.append(*file);
    }
    if (const auto name = text(info, QStringLiteral("CFBundleIconName")); name && !name->isEmpty()) {
        names.append(*name + QStringLiteral(".icns"));
        names.append(*name + QStringLiteral(".png"));
    }
    names.removeDuplicates();
    return names;
}

}

std::optional<QImage> BundleIcon::read(const QString& bundlePath, int pixels)
{
    if (bundlePath.isEmpty())
        return std::nullopt;
    // As the bundle reader reads it: every file through the bundle folder, following only links
    // that stay inside it.
    const std::optional<ConfinedFolder> bundle = ConfinedFolder::open(bundlePath, ConfinedFolder::Links::inside);
    if (!bundle)
        return std::nullopt;
    const auto list = bundle->read(u"Contents/Info.plist", PropertyList::kMaxBytes);
    const QByteArray* listBytes = std::get_if<QByteArray>(&list);
    const std::optional<QVariantMap> info = listBytes ? PropertyList::parse(*listBytes) : std::nullopt;
    if (!info)
        return std::nullopt;
    for (const QString& name : iconNames(*info)) {
        if (!ConfinedFolder::isConfinedPath(name))
            continue;
        const auto bytes = bundle->read(QStringLiteral("Contents/Resources/") + name, kMaxFileBytes);
        if (const auto* data = std::get_if<QByteArray>(&bytes)) {
            if (auto image = decode(*data, pixels))
                return image;
        }
    }
    return std::nullopt;
}

std::optional<QImage> BundleIcon::decode(const QByteArray& bytes, int pixels)
{
    if (pixels <= 0)
        return std::nullopt;
    std::optional<QImage> image;
    if (bytes.startsWith(kPngSignature)) {
        image = decodeWith(bytes, "png");
    } else if (bytes.startsWith(kIcnsMagic)) {
        if (const auto png = bestPngElement(bytes, pixels))
            image = decodeWith(*png, "png");
        if (!image)
            image = decodeIcnsWithPlugin(bytes, pixels);
    }
    if (!image)
        return std::nullopt;
    return fitted(*image, pixels);
}

QImage BundleIcon::fitted(const QImage& image, int pixels)
{
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (result.width() == pixels && result.height() == pixels)
        return result;
    const QImage scaled = result.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QImage square(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::transparent);
    QPainter painter(&square);
    painter.drawImage(QPointF((pixels - scaled.width()) / 2.0, (pixels - scaled.height()) / 2.0), scaled);
    painter.end();
    return square;
}

QImage BundleIcon::application(int pixels)
{
    if (auto icon = read(Bundle::main().path(), pixels))
        return *icon;
    return generic(pixels);
}

QImage BundleIcon::generic(int pixels)
{
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(pixels / 100.0, pixels / 100.0);

    // A plain grey tile with a window outline: recognisably an application, clearly no one's icon.
    QPainterPath tile;
    tile.addRoundedRect(QRectF(6, 6, 88, 88), 20, 20);
    QLinearGradient shade(QPointF(0, 6), QPointF(0, 94));
    shade.setColorAt(0, QColor::fromRgbF(0.86f, 0.87f, 0.89f));
    shade.setColorAt(1, QColor::fromRgbF(0.66f, 0.68f, 0.72f));
    painter.fillPath(tile, shade);

    const QColor ink = QColor::fromRgbF(1, 1, 1, 0.92f);
    painter.setPen(QPen(ink, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(24, 28, 52, 44), 6, 6);
    painter.drawLine(QPointF(24, 40), QPointF(76, 40));
    painter.end();
    return image;
}

}
