#include "library/StoredPng.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>

namespace tessera {
namespace {

const QByteArray kPngSignature("\x89PNG\r\n\x1a\n", 8);
// A PNG stream ends with an empty IEND chunk; a file cut short lacks it.
const QByteArray kPngEnd("\0\0\0\0IEND\xae\x42\x60\x82", 12);
// The dimensions in the IHDR chunk, read without decoding the image.
bool headerSays(const QByteArray& bytes, int pixels)
{
    if (bytes.size() < 24 || QByteArrayView(bytes.constData() + 12, 4) != QByteArrayView("IHDR", 4))
        return false;
    const quint32 width = qFromBigEndian<quint32>(bytes.constData() + 16);
    const quint32 height = qFromBigEndian<quint32>(bytes.constData() + 20);
    return width == static_cast<quint32>(pixels) && height == static_cast<quint32>(pixels);
}

quint32 crc32(QByteArrayView bytes)
{
    static const auto table = [] {
        std::array<quint32, 256> values{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            values[n] = c;
        }
        return values;
    }();
    quint32 c = 0xffffffffu;
    for (const char byte : bytes)
        c = table[(c ^ static_cast<quint8>(byte)) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

void appendBigEndian(QByteArray& bytes, quint32 value)
{
    char encoded[4];
    qToBigEndian(value, encoded);
    bytes.append(encoded, 4);
}

void appendChunk(QByteArray& png, const char* type, const QByteArray& data)
{
    appendBigEndian(png, static_cast<quint32>(data.size()));
    const qsizetype start = png.size();
    png.append(type, 4);
    png.append(data);
    appendBigEndian(png, crc32(QByteArrayView(png.constData() + start, png.size() - start)));
}

// A PNG stream of 8-bit RGBA rows without filters, in stored (uncompressed) deflate blocks.
// The warm start decodes dozens of these at once; stored rows need no inflating and no
// unfiltering, so readStoredPng() turns them into an image four to five times faster than
// libpng decodes a compressed file, for about 260 KB a file instead of about 30.
QByteArray encodePng(const QImage& image)
{
    const QImage rows = image.convertToFormat(QImage::Format_RGBA8888);
    if (rows.isNull())
        return {};
    const int width = rows.width();
    const int height = rows.height();
    QByteArray raw;
    raw.reserve((static_cast<qsizetype>(width) * 4 + 1) * height);
    for (int y = 0; y < height; ++y) {
        raw.append('\0'); // filter type None
        raw.append(reinterpret_cast<const char*>(rows.constScanLine(y)), static_cast<qsizetype>(width) * 4);
    }
    // qCompress gives a zlib stream behind a four-byte length of its own; level 0 stores.
    const QByteArray deflated = qCompress(raw, 0).mid(4);
    if (deflated.isEmpty())
        return {};

    QByteArray header;
    appendBigEndian(header, static_cast<quint32>(width));
    appendBigEndian(header, static_cast<quint32>(height));
    header.append(QByteArray("\x08\x06\x00\x00\x00", 5)); // 8 bits, RGBA, deflate, no filter method, no interlace
    QByteArray png = kPngSignature;
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", deflated);
    appendChunk(png, "IEND", {});
    return png;
}

// Adds bytes to a running adler32 checksum held as its two sums.
void adler32(quint32& a, quint32& b, const uchar* data, qsizetype length)
{
    constexpr quint32 kBase = 65521;
    constexpr qsizetype kBlock = 5552; // the longest run whose sums cannot overflow
    while (length > 0) {
        const qsizetype run = std::min(length, kBlock);
        for (qsizetype i = 0; i < run; ++i) {
            a += data[i];
            b += a;
        }
        a %= kBase;
        b %= kBase;
        data += run;
        length -= run;
    }
}

enum class Stored { image, other, broken };

// The image of a PNG file as encodePng() writes it: IHDR for 8-bit RGBA without interlace,
// IDAT chunks holding a zlib stream of stored blocks, rows of filter type None, IEND.
// `other` for any other valid-looking PNG, which libpng then decodes; `broken` when the
// stream is damaged.
Stored readStoredPng(const QByteArray& bytes, int pixels, QImage& image)
{
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype size = bytes.size();
    qsizetype offset = kPngSignature.size();
    QByteArray stream;
    const qsizetype rowBytes = static_cast<qsizetype>(pixels) * 4 + 1;
    stream.reserve(rowBytes * pixels + 64);
    bool header = false;
    while (true) {
        if (offset + 12 > size)
            return Stored::broken;
        const quint32 length = qFromBigEndian<quint32>(data + offset);
        const QByteArrayView type(bytes.constData() + offset + 4, 4);
        if (length > static_cast<quint64>(size - offset - 12))
            return Stored::broken;
        const uchar* content = data + offset + 8;
        if (!header) {
            // The header's checksum is checked; the image data's own adler32 guards the rest.
            if (type != QByteArrayView("IHDR", 4) || length != 13
                || qFromBigEndian<quint32>(content + length) != crc32(QByteArrayView(bytes.constData() + offset + 4, 17)))
                return Stored::broken;
            if (QByteArrayView(reinterpret_cast<const char*>(content + 8), 5) != QByteArrayView("\x08\x06\x00\x00\x00", 5))
                return Stored::other;
            header = true;
        } else if (type == QByteArrayView("IDAT", 4)) {
            stream.append(reinterpret_cast<const char*>(content), length);
        } else if (type == QByteArrayView("IEND", 4)) {
            break;
        }
        offset += 12 + length;
    }

    // The zlib stream: a two-byte header, stored blocks, and the adler32 of the rows.
    const auto* z = reinterpret_cast<const uchar*>(stream.constData());
    const qsizetype zSize = stream.size();
    if (zSize < 6 || (z[0] & 0x0f) != 8 || (z[0] * 256 + z[1]) % 31 != 0 || (z[1] & 0x20))
        return Stored::broken;
    QImage rows(pixels, pixels, QImage::Format_RGBA8888);
    if (rows.isNull())
        return Stored::broken;
    qsizetype at = 2;
    qsizetype produced = 0;
    const qsizetype expected = rowBytes * pixels;
    quint32 a = 1;
    quint32 b = 0;
    bool last = false;
    while (!last) {
        if (at + 5 > zSize)
            return Stored::broken;
        last = z[at] & 1;
        if (((z[at] >> 1) & 3) != 0)
            return Stored::other; // compressed blocks: a PNG written otherwise
        const quint16 blockLength = qFromLittleEndian<quint16>(z + at + 1);
        if (static_cast<quint16>(~qFromLittleEndian<quint16>(z + at + 3)) != blockLength || at + 5 + blockLength > zSize
            || produced + blockLength > expected)
            return Stored::broken;
        const uchar* block = z + at + 5;
        // Rows are copied out as the blocks go by; a row may span two blocks.
        for (qsizetype i = 0; i < blockLength;) {
            const qsizetype row = (produced + i) / rowBytes;
            const qsizetype column = (produced + i) % rowBytes;
            if (column == 0) {
                if (block[i] != 0)
                    return Stored::other; // a filtered row
                ++i;
                continue;
            }
            const qsizetype count = std::min<qsizetype>(blockLength - i, rowBytes - column);
            std::memcpy(rows.scanLine(static_cast<int>(row)) + column - 1, block + i, static_cast<size_t>(count));
            i += count;
        }
        adler32(a, b, block, blockLength);
        produced += blockLength;
        at += 5 + blockLength;
    }
    if (produced != expected || at + 4 > zSize || qFromBigEndian<quint32>(z + at) != ((b << 16) | a))
        return Stored::broken;
    image = std::move(rows);
    return Stored::image;
}

}

QByteArray StoredPng::encode(const QImage& image)
{
    return encodePng(image);
}

std::optional<QImage> StoredPng::decode(const QByteArray& bytes, int pixels)
{
    if (pixels <= 0 || !bytes.startsWith(kPngSignature) || !bytes.endsWith(kPngEnd) || !headerSays(bytes, pixels))
        return std::nullopt;
    QImage image;
    switch (readStoredPng(bytes, pixels, image)) {
    case Stored::image:
        break;
    case Stored::broken:
        return std::nullopt;
    case Stored::other: {
        QByteArray copy = bytes;
        QBuffer buffer(&copy);
        if (!buffer.open(QIODevice::ReadOnly))
            return std::nullopt;
        QImageReader reader(&buffer, "png");
        reader.setDecideFormatFromContent(false);
        image = reader.read();
        break;
    }
    }
    if (image.isNull() || image.width() != pixels || image.height() != pixels)
        return std::nullopt;
    // Converted here, on the reading thread, so that drawing the icon later costs no conversion.
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    return image;
}

}
