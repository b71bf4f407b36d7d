#pragma once

#include <QByteArray>
#include <QColor>
#include <QMap>
#include <QString>
#include <QVariantMap>

namespace tessera::samples {

enum class PlistFormat { xml, binary };
enum class StringsFormat { utf8, utf16, binaryPlist };
enum class IconFormat { none, png, icns };

// One application bundle to write: "<fileName>/Contents/{Info.plist, MacOS, Resources}".
struct SampleBundle {
    QString fileName;   // "Notes.app"
    QVariantMap info;   // QString, bool, integers, double, QStringList and QVariantMap values
    PlistFormat infoFormat = PlistFormat::xml;
    // InfoPlist.strings entries by localisation folder name ("en", "zh-Hans").
    QMap<QString, QMap<QString, QString>> localizations;
    StringsFormat stringsFormat = StringsFormat::utf8;
    IconFormat icon = IconFormat::none; // named by the "CFBundleIconFile" key
    QColor color = QColor(0x3a, 0x7b, 0xd5);
    bool executable = true;     // a shell script at Contents/MacOS/<CFBundleExecutable>
    bool resources = true;      // a Contents/Resources folder (also when there is nothing in it)
    bool storeReceipt = false;  // Contents/_MASReceipt/receipt
};

// Writes the bundle into `folder`, which is created when missing, over any earlier copy of
// the same files. False when a file could not be written.
bool write(const SampleBundle& bundle, const QString& folder);

// A property list of these values in either format.
QByteArray encodePlist(const QVariantMap& values, PlistFormat format);

// The texts of a ".strings" table in either text encoding or as a binary property list.
QByteArray encodeStrings(const QMap<QString, QString>& entries, StringsFormat format);

// A square icon picture of the colour, with a letter on it when fonts can be drawn.
QByteArray pngIcon(const QColor& color, const QString& letter, int size);

// An ICNS container of PNG-encoded pictures (128 and 256 pixels).
QByteArray icnsIcon(const QColor& color, const QString& letter);

}
