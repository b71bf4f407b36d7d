#include "PropertyList.h"

#include "RegularFile.h"
#include "XmlProlog.h"

#include <QHash>
#include <QXmlStreamReader>

#include <bit>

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


// The binary form, read only as far as the top-level dictionary and its scalar values. Nested
// containers are never entered: a reader that expands them follows shared references and deep
// nesting to exhaustion, and a file of a few hundred bytes can then take minutes or the stack.
class BinaryReader {
public:
    static constexpr char kMagic[] = "bplist00";

    explicit BinaryReader(QByteArrayView bytes)
        : m_bytes(bytes)
    {
    }

    std::optional<QVariantMap> topLevel()
    {
        if (!readTrailer())
            return std::nullopt;
        const std::optional<Object> top = object(m_topObject);
        if (!top || top->type != 0xD)
            return std::nullopt;
        const std::optional<quint64> count = length(*top);
        if (!count || *count > m_objectCount)
            return std::nullopt;
        const quint64 references = top->offset + 1 + m_lengthBytes;
        if (!fits(references, 2 * *count * m_referenceSize))
            return std::nullopt;

        QVariantMap dictionary;
        for (quint64 i = 0; i < *count; ++i) {
            const quint64 keyReference = integerAt(references + i * m_referenceSize, m_referenceSize);
            const quint64 valueReference = integerAt(references + (*count + i) * m_referenceSize, m_referenceSize);
            const std::optional<QVariant> key = value(keyReference);
            if (!key || key->typeId() != QMetaType::QString)
                return std::nullopt;
            const std::optional<QVariant> item = value(valueReference);
            if (!item)
                return std::nullopt;
            if (item->isValid())
                dictionary.insert(key->toString(), *item);
        }
        return dictionary;
    }

private:
    struct Object {
        quint64 offset;
        quint8 type;  // high nibble of the marker
        quint8 extra; // low nibble of the marker
    };

    static constexpr quint64 kTrailerSize = 32;
    static constexpr quint64 kHeaderSize = 8;

    quint64 size() const { return static_cast<quint64>(m_bytes.size()); }
    quint8 byteAt(quint64 offset) const { return static_cast<quint8>(m_bytes[static_cast<qsizetype>(offset)]); }

    // Whether `count` bytes from `offset` lie inside the object area (between header and table).
    bool fits(quint64 offset, quint64 count) const
    {
        return offset >= kHeaderSize && offset <= m_tableOffset && count <= m_tableOffset - offset;
    }

    // A big-endian unsigned integer of 1 to 8 bytes; the caller has checked the bounds.
    quint64 integerAt(quint64 offset, quint64 width) const
    {
        quint64 result = 0;
        for (quint64 i = 0; i < width; ++i)
            result = (result << 8) | byteAt(offset + i);
        return result;
    }

    bool readTrailer()
    {
        if (size() < kHeaderSize + kTrailerSize)
            return false;
        const quint64 trailer = size() - kTrailerSize;
        m_offsetSize = byteAt(trailer + 6);
        m_referenceSize = byteAt(trailer + 7);
        m_objectCount = integerAt(trailer + 8, 8);
        m_topObject = integerAt(trailer + 16, 8);
        m_tableOffset = integerAt(trailer + 24, 8);
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_referenceSize < 1 || m_referenceSize > 8)
            return false;
        if (m_objectCount == 0 || m_topObject >= m_objectCount)
            return false;
        if (m_tableOffset < kHeaderSize || m_tableOffset > trailer)
            return false;
        return m_objectCount <= (trailer - m_tableOffset) / m_offsetSize;
    }

    std::optional<Object> object(quint64 reference) const
    {
        if (reference >= m_objectCount)
            return std::nullopt;
        const quint64 offset = integerAt(m_tableOffset + reference * m_offsetSize, m_offsetSize);
        if (!fits(offset, 1))
            return std::nullopt;
        const quint8 marker = byteAt(offset);
        return Object{offset, static_cast<quint8>(marker >> 4), static_cast<quint8>(marker & 0x0F)};
    }

    // The element count of a string, data or container; a low nibble of 15 puts it in an integer
    // object that follows the marker. Sets m_lengthBytes to the size of that integer object.
    std::optional<quint64> length(const Object& object)
    {
        m_lengthBytes = 0;
        if (object.extra != 0x0F)
            return object.extra;
        if (!fits(object.offset + 1, 1))
            return std::nullopt;
        const quint8 marker = byteAt(object.offset + 1);
        if (marker >> 4 != 0x1 || (marker & 0x0F) > 3)
            return std::nullopt;
        const quint64 width = quint64(1) << (marker & 0x0F);
        if (!fits(object.offset + 2, width))
            return std::nullopt;
        m_lengthBytes = 1 + width;
        return integerAt(object.offset + 2, width);
    }

    // A scalar value; an invalid QVariant for kinds that are left out; nothing when malformed.
    // Strings are decoded once per object, so a string that many keys share costs no more.
    std::optional<QVariant> value(quint64 reference)
    {
        if (const auto known = m_strings.constFind(reference); known != m_strings.constEnd())
            return QVariant(*known);
        const std::optional<Object> found = object(reference);
        if (!found)
            return std::nullopt;
        const Object& o = *found;
        switch (o.type) {
        case 0x0:
            if (o.extra == 0x8 || o.extra == 0x9)
                return QVariant(o.extra == 0x9);
            if (o.extra == 0x0 || o.extra == 0xF)
                return QVariant();
            return std::nullopt;
        case 0x1: {
            // 1, 2 and 4 bytes are unsigned, 8 bytes signed; 16 bytes hold unsigned values
            // above the signed range, which no qint64 can carry.
            if (o.extra > 3 || !fits(o.offset + 1, quint64(1) << o.extra))
                return std::nullopt;
            const quint64 raw = integerAt(o.offset + 1, quint64(1) << o.extra);
            return QVariant(static_cast<qint64>(raw));
        }
        case 0x2:
            if (o.extra == 2 && fits(o.offset + 1, 4))
                return QVariant(static_cast<double>(std::bit_cast<float>(static_cast<quint32>(integerAt(o.offset + 1, 4)))));
            if (o.extra == 3 && fits(o.offset + 1, 8))
                return QVariant(std::bit_cast<double>(integerAt(o.offset + 1, 8)));
            return std::nullopt;
        case 0x3: // date
            return o.extra == 3 && fits(o.offset + 1, 8) ? std::optional<QVariant>(QVariant()) : std::nullopt;
        case 0x5:
        case 0x6: {
            const std::optional<quint64> count = length(o);
            const quint64 unit = o.type == 0x5 ? 1 : 2;
            const quint64 start = o.offset + 1 + m_lengthBytes;
            if (!count || *count > size() || !fits(start, *count * unit))
                return std::nullopt;
            // Each reference is decoded once, and no two objects of a sound list share their
            // bytes, so all text decoded fits in the file; an offset table that points many
            // references at one long string would otherwise take gigabytes.
            if (*count * unit > size() - m_decoded)
                return std::nullopt;
            m_decoded += *count * unit;
            QString text;
            if (o.type == 0x5) {
                text = QString::fromLatin1(m_bytes.sliced(static_cast<qsizetype>(start), static_cast<qsizetype>(*count)));
            } else {
                text.resize(static_cast<qsizetype>(*count));
                for (quint64 i = 0; i < *count; ++i)
                    text[static_cast<qsizetype>(i)] = QChar(static_cast<char16_t>(integerAt(start + 2 * i, 2)));
            }
            m_strings.insert(reference, text);
            return QVariant(text);
        }
        case 0x4: // data
        case 0x8: // uid
        case 0xA: // array
        case 0xC: // set
        case 0xD: // dictionary
            return QVariant();
        default:
            return std::nullopt;
        }
    }

    QByteArrayView m_bytes;
    quint64 m_offsetSize = 0;
    quint64 m_referenceSize = 0;
    quint64 m_objectCount = 0;
    quint64 m_topObject = 0;
    quint64 m_tableOffset = 0;
    quint64 m_lengthBytes = 0;
    quint64 m_decoded = 0; // bytes of text decoded so far
    QHash<quint64, QString> m_strings;
};

}

std::optional<QVariantMap> PropertyList::parse(QByteArrayView bytes)
{
    if (bytes.size() > kMaxBytes)
        return std::nullopt;
    if (bytes.startsWith(QByteArrayView(BinaryReader::kMagic)))
        return BinaryReader(bytes).topLevel();
    if (XmlProlog::declaresEntities(bytes))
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
