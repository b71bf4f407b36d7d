/*
 * Writes a described application bundle to disk as a folder tree. The encoders build property
 * lists, string tables and icons as bytes in memory, and writeFile stores them, making parent
 * folders as needed. write ties them together: the information list first, then the script, the
 * receipt and the resources, each only if the description asks for it. It stops at the first
 * failure without removing what is already there.
 */
#include "samples/SampleBundle.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>

#include <plist/plist.h>

namespace tessera::samples {
namespace {

// Builds a libplist tree and hands it to the caller. Arrays and dictionaries take over the nodes
// put into them, so freeing the root frees everything.
plist_t toPlist(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool: return plist_new_bool(value.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt: return plist_new_uint(static_cast<uint64_t>(value.toLongLong()));
    case QMetaType::ULongLong: return plist_new_uint(value.toULongLong());
    case QMetaType::Double: return plist_new_real(value.toDouble());
    case QMetaType::QStringList: {
        plist_t array = plist_new_array();
        for (const QString& item : value.toStringList())
            plist_array_append_item(array, plist_new_string(item.toUtf8().constData()));
        return array;
    }
    case QMetaType::QVariantMap: {
        plist_t dictionary = plist_new_dict();
        const QVariantMap map = value.toMap();
        // A nested map becomes a nested dictionary through the same function. QVariantMap is
        // sorted, so the keys come out in a fixed order.
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            plist_dict_set_item(dictionary, it.key().toUtf8().constData(), toPlist(it.value()));
        return dictionary;
    }
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return plist_new_data(bytes.constData(), static_cast<uint64_t>(bytes.size()));
    }
    // Strings end up here, as does a type not named above, in whatever text form QVariant gives
    // it.
    default: return plist_new_string(value.toString().toUtf8().constData());
    }
}

// Replaces an existing file. Empty permissions mean that the defaults of the process stay.
bool writeFile(const QString& path, const QByteArray& bytes, QFile::Permissions permissions = {})
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    // Closing first puts the buffered bytes on disk before the permissions change.
    file.close();
    return permissions == QFile::Permissions() || file.setPermissions(permissions);
}

// A text entry of a ".strings" table, quoted and escaped.
QString quoted(const QString& text)
{
    QString result = QStringLiteral("\"");
    for (const QChar c : text) {
        // A quote or backslash gets a backslash before it, so a"b is written as "a\"b"; a line
        // break becomes the two characters \n.
        if (c == u'"' || c == u'\\')
            result += u'\\';
        if (c == u'\n')
            result += QStringLiteral("\\n");
        else
            result += c;
    }
    return result + u'"';
}

}

// Turns a map into the bytes of a property list in either format, with the map as the root
// dictionary.
QByteArray encodePlist(const QVariantMap& values, PlistFormat format)
{
    plist_t root = toPlist(values);
    char* data = nullptr;
    uint32_t length = 0;
    if (format == PlistFormat::binary)
        plist_to_bin(root, &data, &length);
    else
        plist_to_xml(root, &data, &length);
    // Copies the bytes, as `data` belongs to libplist and is freed next, by the function that
    // matches the format.
    QByteArray bytes(data, static_cast<qsizetype>(length));
    if (format == PlistFormat::binary)
        plist_to_bin_free(data);
    else
        plist_to_xml_free(data);
    plist_free(root);
    return bytes;
}

// The binary form is an ordinary property list with string values. The other two share one text of
// "key" = "value"; lines, sorted by key, and differ only in how it is encoded.
QByteArray encodeStrings(const QMap<QString, QString>& entries, StringsFormat format)
{
    if (format == StringsFormat::binaryPlist) {
        QVariantMap values;
        for (auto it = entries.constBegin(); it != entries.constEnd(); ++it)
            values.insert(it.key(), it.value());
        return encodePlist(values, PlistFormat::binary);
    }
    QString text = QStringLiteral("/* Localised names of the bundle. */\n");
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it)
        text += quoted(it.key()) + QStringLiteral(" = ") + quoted(it.value()) + QStringLiteral(";\n");
    if (format == StringsFormat::utf8)
        return text.toUtf8();
    QByteArray bytes("\xFF\xFE", 2); // UTF-16 little endian, as the Mac tools write it
    for (const QChar c : text) {
        // Each unit is written low byte first whatever the machine's order: N, U+004E, becomes 4E
        // 00. A character outside the basic plane passes through as its two surrogates.
        const char16_t unit = qToLittleEndian(c.unicode());
        bytes.append(reinterpret_cast<const char*>(&unit), 2);
    }
    return bytes;
}

// Draws a rounded square with a vertical gradient and a letter, or a ring where no text can be
// drawn. Measures follow the size: at 256 the margin is 25.6, the square 204.8 wide and the letter
// 512 / 5 = 102 pixels high.
QByteArray pngIcon(const QColor& color, const QString& letter, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so the margin and corners would show garbage without
    // this.
    image.fill(Qt::transparent);
    {
        // The painter lives in a block of its own, so that it has finished with the image before
        // the image is saved.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal margin = size * 0.1;
        QPainterPath shape;
        shape.addRoundedRect(QRectF(margin, margin, size - 2 * margin, size - 2 * margin), size * 0.18, size * 0.18);
        QLinearGradient gradient(0, margin, 0, size - margin);
        gradient.setColorAt(0, color.lighter(130));
        gradient.setColorAt(1, color.darker(120));
        painter.fillPath(shape, gradient);
        // Text needs the font database, which only a GUI application object brings.
        if (letter.isEmpty() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            painter.setPen(QPen(QColor(255, 255, 255, 160), size * 0.04));
            painter.drawEllipse(QRectF(size * 0.3, size * 0.3, size * 0.4, size * 0.4));
        } else {
            QFont font = painter.font();
            font.setPixelSize(size * 2 / 5);
            font.setBold(true);
            painter.setFont(font);
            painter.setPen(Qt::white);
            painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, letter.left(1).toUpper());
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The file has the same form as the elements inside it. PNGs of 1000 and 3000 bytes give elements
// of 1008 and 3008, a body of 4016 and an outer length of 4024.
QByteArray icnsIcon(const QColor& color, const QString& letter)
{
    // Each element is a four-letter type and a big-endian length that counts its own header.
    const auto element = [](const char* type, const QByteArray& data) {
        QByteArray bytes(type, 4);
        const quint32 length = qToBigEndian(static_cast<quint32>(data.size() + 8));
        bytes.append(reinterpret_cast<const char*>(&length), 4);
        return bytes + data;
    };
    // ic07 is the type for 128 pixels and ic08 for 256, so type and size have to change together.
    const QByteArray body = element("ic07", pngIcon(color, letter, 128)) + element("ic08", pngIcon(color, letter, 256));
    return element("icns", body);
}

namespace {

// Inside single quotes of the shell, where nothing but a quote has a meaning; line breaks go too.
QByteArray quotable(QByteArray text)
{
    // Quotes are dropped, not escaped: "Bob's" becomes "Bobs". A line break would otherwise split
    // the log entry in two.
    return text.replace('\'', "").replace('\n', ' ').replace('\r', ' ');
}

// The program of a sample: it says that it ran (its identifier appended to the file that
// TESSERA_SAMPLE_LOG names, when set), keeps running for TESSERA_SAMPLE_WAIT seconds when that
// is a whole number, so that a test sees it running (SIGTERM ends it with its wait), and prints
// what it is.
QByteArray sampleScript(const QByteArray& name, const QByteArray& identifier)
{
    // The trap comes first, so that a SIGTERM at any moment after the log line leaves no wait behind.
    return "trap 'kill $! 2>/dev/null; exit 0' TERM\n"
           "if [ -n \"$TESSERA_SAMPLE_LOG\" ]; then\n  printf '%s\\n' '" + quotable(identifier)
        + "' >> \"$TESSERA_SAMPLE_LOG\"\nfi\n"
          "case \"$TESSERA_SAMPLE_WAIT\" in\n  ''|*[!0-9]*) ;;\n"
          "  *) sleep \"$TESSERA_SAMPLE_WAIT\" & wait ;;\nesac\n"
          "echo '"
        + quotable(name) + " is a sample application.'\n";
}

}

bool write(const SampleBundle& bundle, const QString& folder)
{
    const QString contents = folder + u'/' + bundle.fileName + QStringLiteral("/Contents");
    if (!QDir().mkpath(contents))
        return false;
    if (!writeFile(contents + QStringLiteral("/Info.plist"), encodePlist(bundle.info, bundle.infoFormat)))
        return false;

    const QString executable = bundle.info.value(QStringLiteral("CFBundleExecutable")).toString();
    // The name is appended to the MacOS folder, so one with a slash would lead to another folder.
    // In that case no script is written, but the rest of the bundle still is.
    if (bundle.executable && !executable.isEmpty() && !executable.contains(u'/')) {
        const QString name = bundle.info.value(QStringLiteral("CFBundleName"), bundle.fileName).toString();
        const QString identifier = bundle.info.value(QStringLiteral("CFBundleIdentifier")).toString();
        const QByteArray script = "#!/bin/sh\n# A sample application written by tessera-samples.\n"
            + sampleScript(name.toUtf8(), identifier.toUtf8());
        // Together these are mode 0755: all may read and run the script, only the owner may change
        // it.
        const auto permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
            | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        if (!writeFile(contents + QStringLiteral("/MacOS/") + executable, script, permissions))
            return false;
    }
    if (bundle.storeReceipt && !writeFile(contents + QStringLiteral("/_MASReceipt/receipt"), "receipt"))
        return false;
    // Without resources the work ends here as a success, so localizations and icon are ignored.
    if (!bundle.resources)
        return true;

    const QString resources = contents + QStringLiteral("/Resources");
    if (!QDir().mkpath(resources))
        return false;
    for (auto it = bundle.localizations.constBegin(); it != bundle.localizations.constEnd(); ++it) {
        // A key such as "zh-Hans" becomes the folder zh-Hans.lproj.
        const QString path = resources + u'/' + it.key() + QStringLiteral(".lproj/InfoPlist.strings");
        if (!writeFile(path, encodeStrings(it.value(), bundle.stringsFormat)))
            return false;
    }
    // An icon needs both a format and a file name in the information list; if either is missing,
    // the bundle is complete without one.
    const QString iconFile = bundle.info.value(QStringLiteral("CFBundleIconFile")).toString();
    const QString letter = bundle.info.value(QStringLiteral("CFBundleName"), bundle.fileName).toString();
    if (bundle.icon == IconFormat::png && !iconFile.isEmpty())
        return writeFile(resources + u'/' + iconFile, pngIcon(bundle.color, letter, 256));
    if (bundle.icon == IconFormat::icns && !iconFile.isEmpty()) {
        // The information list may leave the suffix out, so "AppIcon" is stored as AppIcon.icns,
        // while "AppIcon.icns" stays as it is. The PNG branch above uses the name unchanged.
        const QString name = iconFile.endsWith(QStringLiteral(".icns")) ? iconFile : iconFile + QStringLiteral(".icns");
        return writeFile(resources + u'/' + name, icnsIcon(bundle.color, letter));
    }
    return true;
}

}
