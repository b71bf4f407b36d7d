#include "PropertyList.h"

#include "RegularFile.h"

#include <QXmlStreamReader>

namespace tessera {
namespace {

// Reads one value element; the reader stands on its start element and ends on its end element.
// Returns false on a malformed value; sets `value` to an invalid QVariant for types left out.
bool readValue(QXmlStreamReader& xml, QVariant& value)
{
    const QStringView name = xml.name();
    if (name == u"string") {
        value = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        return !xml.hasError();
    }
    if (name == u"integer") {
        const QString text = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement).trimmed();
        bool ok = false;
        const qint64 number = text.startsWith(u"0x") ? text.mid(2).toLongLong(&ok, 16) : text.toLongLong(&ok, 10);
        value = number;
        return ok && !xml.hasError();
    }
    if (name == u"real") {
        bool ok = false;
        value = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement).trimmed().toDouble(&ok);
        return ok && !xml.hasError();
    }
    if (name == u"true" || name == u"false") {
        value = name == u"true";
        xml.skipCurrentElement();
        return !xml.hasError();
    }
    if (name == u"array" || name == u"dict" || name == u"data" || name == u"date") {
        value = QVariant();
        xml.skipCurrentElement();
        return !xml.hasError();
    }
    return false;
}

std::optional<QVariantMap> readDictionary(QXmlStreamReader& xml)
{
    QVariantMap dictionary;
    while (xml.readNextStartElement()) {
        if (xml.name() != u"key")
            return std::nullopt;
        const QString key = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (xml.hasError() || !xml.readNextStartElement())
            return std::nullopt;
        QVariant value;
        if (!readValue(xml, value))
            return std::nullopt;
        if (value.isValid())
            dictionary.insert(key, value);
    }
    if (xml.hasError())
        return std::nullopt;
    return dictionary;
}

}

std::optional<QVariantMap> PropertyList::parse(QByteArrayView bytes)
{
    if (bytes.size() > kMaxBytes)
        return std::nullopt;
    QXmlStreamReader xml(QByteArray::fromRawData(bytes.data(), bytes.size()));
    if (!xml.readNextStartElement() || xml.name() != u"plist")
        return std::nullopt;
    if (!xml.readNextStartElement() || xml.name() != u"dict")
        return std::nullopt;
    std::optional<QVariantMap> dictionary = readDictionary(xml);
    if (!dictionary)
        return std::nullopt;
    // Only the end of <plist> may follow the dictionary.
    if (xml.readNextStartElement() || xml.hasError())
        return std::nullopt;
    while (!xml.atEnd())
        xml.readNext();
    if (xml.hasError())
        return std::nullopt;
    return dictionary;
}

std::optional<QVariantMap> PropertyList::read(const QString& path)
{
    const auto result = RegularFile::read(path, kMaxBytes);
    const QByteArray* bytes = std::get_if<QByteArray>(&result);
    if (!bytes)
        return std::nullopt;
    return parse(*bytes);
}

}
