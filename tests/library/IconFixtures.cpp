/*
 * Builds the inputs of the icon tests: PNG and ICNS bytes made in memory, application bundles
 * written to disk, and catalog entries that point at a bundle path. legacyIcnsBytes feeds
 * run-length coded channels into icnsBytes, which adds the lengths, and such bytes can go into
 * makeBundle as a resource file. centreColour reads a picture of one colour back for comparison.
 */
#include "IconFixtures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace tessera::test {
namespace {

void appendBigEndian(QByteArray& bytes, quint32 value)
{
    char encoded[4];
    qToBigEndian(value, encoded);
    bytes.append(encoded, 4);
}

// The run-length coding of ICNS channels: a byte of 128 or more repeats the next byte
// (value - 125) times.
QByteArray runs(quint8 value, int count)
{
    // A run takes at most 130 values, since 130 + 125 = 255 fills the byte. One or two values left
    // over go out as they are, led by their count less one. 16384 values make 126 runs of 130 and
    // one run of 4 (byte 129), 254 bytes together.
    QByteArray coded;
    while (count > 0) {
        const int run = std::min(count, 130);
        if (run >= 3) {
            coded.append(static_cast<char>(run + 125));
            coded.append(static_cast<char>(value));
        } else {
            coded.append(static_cast<char>(run - 1));
            coded.append(QByteArray(run, static_cast<char>(value)));
        }
        count -= run;
    }
    return coded;
}

QString escaped(QString text)
{
    // The ampersand goes first; later it would also escape those that the other two replacements
    // bring in.
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;");
}

}

QByteArray pngBytes(int pixels, const QColor& colour)
{
    QImage image(pixels, pixels, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray icnsBytes(const QList<std::pair<QByteArray, QByteArray>>& elements)
{
    QByteArray body;
    for (const auto& [type, payload] : elements) {
        body.append(type.left(4));
        // The length counts the four type bytes and its own four, hence the 8.
        appendBigEndian(body, static_cast<quint32>(payload.size() + 8));
        body.append(payload);
    }
    QByteArray file("icns");
    appendBigEndian(file, static_cast<quint32>(body.size() + 8));
    return file + body;
}

QByteArray legacyIcnsBytes(const QColor& colour)
{
    constexpr int kPixels = 128 * 128;
    QByteArray channels(4, '\0'); // it32 data begins with four zero bytes
    channels += runs(static_cast<quint8>(colour.red()), kPixels);
    channels += runs(static_cast<quint8>(colour.green()), kPixels);
    channels += runs(static_cast<quint8>(colour.blue()), kPixels);
    // The mask is not run-length coded: one opaque byte for each pixel.
    return icnsBytes({{"it32", channels}, {"t8mk", QByteArray(kPixels, '\xff')}});
}

QString makeBundle(const QString& folder, const QString& name, const QMap<QString, QString>& info,
                   const QMap<QString, QByteArray>& resources)
{
    const QString bundle = folder + "/" + name + ".app";
    QString plist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>";
    for (auto it = info.begin(); it != info.end(); ++it)
        plist += "<key>" + escaped(it.key()) + "</key><string>" + escaped(it.value()) + "</string>";
    plist += "</dict></plist>\n";
    writeFile(bundle + "/Contents/Info.plist", plist.toUtf8());
    QDir().mkpath(bundle + "/Contents/Resources");
    for (auto it = resources.begin(); it != resources.end(); ++it)
        writeFile(bundle + "/Contents/Resources/" + it.key(), it.value());
    return bundle;
}

AppEntry entryFor(const QString& bundlePath, double modified, const QString& version)
{
    AppEntry entry;
    // The path is only taken apart as text, so the bundle need not exist: /Applications/Notes.app
    // gives org.example.notes.
    entry.id = "org.example." + QFileInfo(bundlePath).completeBaseName().toLower();
    entry.name = QFileInfo(bundlePath).completeBaseName();
    entry.copies = {AppCopy{QUrl::fromLocalFile(bundlePath), version, modified}};
    return entry;
}

QColor centreColour(const QImage& image)
{
    return image.convertToFormat(QImage::Format_ARGB32).pixelColor(image.width() / 2, image.height() / 2);
}

}
