#include "PropertyList.h"

#include "RegularFile.h"
#include "XmlProlog.h"

#include <QHash>
#include <QXmlStreamReader>

#include <bit>
#include <limits>
#include <vector>

namespace tessera {
namespace {

// Containers nest at most this deep, in either form.
constexpr int kDeepest = 512;

// An integer of the list's range, -2^63 to 2^64 - 1: a qint64, or a quint64 above the signed
// range. Decimal or "0x" hexadecimal digits after an optional sign; nothing for anything else.
std::optional<QVariant> integerOf(QStringView text)
{
    bool negative = false;
    if (!text.isEmpty() && (text[0] == u'-' || text[0] == u'+')) {
        negative = text[0] == u'-';
        text = text.sliced(1);
    }
    int base = 10;
    if (text.startsWith(u"0x") || text.startsWith(u"0X")) {
        base = 16;
        text = text.sliced(2);
    }
    if (text.isEmpty())
        return std::nullopt;
    quint64 magnitude = 0;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        int digit = base;
        if (unit >= u'0' && unit <= u'9')
            digit = unit - u'0';
        else if (unit >= u'a' && unit <= u'f')
            digit = unit - u'a' + 10;
        else if (unit >= u'A' && unit <= u'F')
            digit = unit - u'A' + 10;
        if (digit >= base)
            return std::nullopt;
        if (magnitude > (std::numeric_limits<quint64>::max() - quint64(digit)) / quint64(base))
            return std::nullopt;
        magnitude = magnitude * quint64(base) + quint64(digit);
    }
    constexpr quint64 kLargestSigned = quint64(std::numeric_limits<qint64>::max());
    if (negative) {
        if (magnitude > kLargestSigned + 1)
            return std::nullopt;
        return QVariant(magnitude == kLargestSigned + 1 ? std::numeric_limits<qint64>::min() : -qint64(magnitude));
    }
    if (magnitude > kLargestSigned)
        return QVariant(magnitude);
    return QVariant(qint64(magnitude));
}

// Reads one scalar element; the reader stands on its start element and ends on its end element.
// An invalid QVariant for the kinds that are left out (data, date); nothing when malformed.
std::optional<QVariant> readScalar(QXmlStreamReader& xml)
{
    const QStringView name = xml.name();
    if (name == u"string") {
        QString text = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        return xml.hasError() ? std::nullopt : std::optional<QVariant>(std::move(text));
    }
    if (name == u"integer") {
        const QString text = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement).trimmed();
        return xml.hasError() ? std::nullopt : integerOf(text);
    }
    if (name == u"real") {
        bool ok = false;
        const double number = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement).trimmed().toDouble(&ok);
        return ok && !xml.hasError() ? std::optional<QVariant>(number) : std::nullopt;
    }
    if (name == u"true" || name == u"false") {
        const bool truth = name == u"true";
        xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        return xml.hasError() ? std::nullopt : std::optional<QVariant>(truth);
    }
    if (name == u"data" || name == u"date") {
        xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        return xml.hasError() ? std::nullopt : std::optional<QVariant>(QVariant());
    }
    return std::nullopt;
}

// Checks the container the reader stands on through to its end element: every value in it well
// formed, every key of a dictionary followed by one value. An explicit stack, not recursion,
// and a bound on the depth.
bool checkContainer(QXmlStreamReader& xml)
{
    struct Level {
        bool dictionary;
        bool wantKey; // in a dictionary: the next element must be a key
    };
    std::vector<Level> open;
    open.push_back({xml.name() == u"dict", true});
    while (!open.empty()) {
        if (!xml.readNextStartElement()) {
            // The innermost container ended, or the document broke off.
            if (xml.hasError() || !open.back().wantKey)
                return false;
            open.pop_back();
            continue;
        }
        Level& level = open.back();
        if (level.dictionary && level.wantKey) {
            if (xml.name() != u"key")
                return false;
            xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            if (xml.hasError())
                return false;
            level.wantKey = false;
            continue;
        }
        level.wantKey = true;
        if (xml.name() == u"array" || xml.name() == u"dict") {
            if (open.size() >= kDeepest)
                return false;
            open.push_back({xml.name() == u"dict", true});
            continue;
        }
        if (!readScalar(xml))
            return false;
    }
    return true;
}

// Reads one value: a scalar, or a container that is checked whole and left out.
std::optional<QVariant> readValue(QXmlStreamReader& xml)
{
    if (xml.name() == u"array" || xml.name() == u"dict")
        return checkContainer(xml) ? std::optional<QVariant>(QVariant()) : std::nullopt;
    return readScalar(xml);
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
        const std::optional<QVariant> value = readValue(xml);
        if (!value)
            return std::nullopt;
        if (value->isValid())
            dictionary.insert(key, *value);
    }
    if (xml.hasError())
        return std::nullopt;
    return dictionary;
}

// The binary form. The whole object graph is checked before anything is taken: the trailer, every
// offset of the table, and every object reached from the top, each once, with an explicit stack
// and a bound on the depth, so that a reference out of range or a container that holds itself
// refuses the list. A reader that expands containers instead follows shared references and deep
// nesting to exhaustion: a file of a few hundred bytes can then take minutes or the stack. Only
// the top-level dictionary's scalars are then taken.
class BinaryReader {
public:
    static constexpr char kMagic[] = "bplist00";

    explicit BinaryReader(QByteArrayView bytes)
        : m_bytes(bytes)
    {
    }

    std::optional<QVariantMap> topLevel()
    {
        if (!readTrailer() || !checkGraph())
            return std::nullopt;
        const std::optional<Object> top = object(m_topObject);
        if (!top || top->type != 0xD)
            return std::nullopt;
        const std::optional<Items> items = itemsOf(*top);
        if (!items)
            return std::nullopt;

        QVariantMap dictionary;
        for (quint64 i = 0; i < items->count; ++i) {
            const std::optional<QVariant> key = value(items->reference(i, m_referenceSize, *this));
            if (!key || key->typeId() != QMetaType::QString)
                return std::nullopt;
            const std::optional<QVariant> item = value(items->reference(items->count + i, m_referenceSize, *this));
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

    // The references of a container: `count` for arrays and sets, twice that for dictionaries
    // (keys first), starting at `start`.
    struct Items {
        quint64 count;
        quint64 references;
        quint64 start;

        quint64 reference(quint64 index, quint64 width, const BinaryReader& reader) const
        {
            return reader.integerAt(start + index * width, width);
        }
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

    // Whether `count` items of `width` bytes each fit from `offset`, without overflow.
    bool fitsItems(quint64 offset, quint64 count, quint64 width) const
    {
        return offset >= kHeaderSize && offset <= m_tableOffset && count <= (m_tableOffset - offset) / width;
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
        if (m_objectCount > (trailer - m_tableOffset) / m_offsetSize)
            return false;
        // Every object the table names starts inside the object area.
        for (quint64 reference = 0; reference < m_objectCount; ++reference)
            if (!fits(integerAt(m_tableOffset + reference * m_offsetSize, m_offsetSize), 1))
                return false;
        return true;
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

    // The element count of a string, data or container, and where its elements start; a low
    // nibble of 15 puts the count in an integer object that follows the marker.
    std::optional<std::pair<quint64, quint64>> lengthOf(const Object& object) const
    {
        if (object.extra != 0x0F)
            return std::pair(quint64(object.extra), object.offset + 1);
        if (!fits(object.offset + 1, 1))
            return std::nullopt;
        const quint8 marker = byteAt(object.offset + 1);
        if (marker >> 4 != 0x1 || (marker & 0x0F) > 3)
            return std::nullopt;
        const quint64 width = quint64(1) << (marker & 0x0F);
        if (!fits(object.offset + 2, width))
            return std::nullopt;
        return std::pair(integerAt(object.offset + 2, width), object.offset + 2 + width);
    }

    static bool isContainer(const Object& object) { return object.type == 0xA || object.type == 0xB || object.type == 0xC || object.type == 0xD; }

    // The references of a container, all of them inside the area and below the object count.
    std::optional<Items> itemsOf(const Object& object) const
    {
        const auto length = lengthOf(object);
        if (!length)
            return std::nullopt;
        const auto [count, start] = *length;
        if (count > size())
            return std::nullopt;
        const quint64 references = object.type == 0xD ? 2 * count : count;
        if (!fitsItems(start, references, m_referenceSize))
            return std::nullopt;
        const Items items{count, references, start};
        for (quint64 i = 0; i < references; ++i)
            if (items.reference(i, m_referenceSize, *this) >= m_objectCount)
                return std::nullopt;
        return items;
    }

    // Whether one object that is no container is well formed: a known kind whose bytes fit.
    bool checkScalar(const Object& o) const
    {
        switch (o.type) {
        case 0x0: // null, false, true, fill
            return o.extra == 0x0 || o.extra == 0x8 || o.extra == 0x9 || o.extra == 0xF;
        case 0x1: // integers of 1 to 16 bytes
            return o.extra <= 4 && fits(o.offset + 1, quint64(1) << o.extra) && (o.extra < 4 || wideInteger(o));
        case 0x2: // real
            return (o.extra == 2 || o.extra == 3) && fits(o.offset + 1, quint64(1) << o.extra);
        case 0x3: // date
            return o.extra == 3 && fits(o.offset + 1, 8);
        case 0x4: // data
        case 0x5: // ASCII string
        case 0x6: { // UTF-16 string
            const auto length = lengthOf(o);
            return length && fitsItems(length->second, length->first, o.type == 0x6 ? 2 : 1);
        }
        case 0x8: // uid
            return fits(o.offset + 1, quint64(o.extra) + 1);
        default:
            return false;
        }
    }

    // The bytes of a checked scalar's content: those of data and strings; none for the others,
    // whose size is fixed.
    quint64 bytesOf(const Object& o) const
    {
        if (o.type != 0x4 && o.type != 0x5 && o.type != 0x6)
            return 0;
        return lengthOf(o)->first * (o.type == 0x6 ? 2 : 1);
    }

    // A 16-byte integer within -2^63 to 2^64 - 1: the high half zero, or all ones over a
    // negative low half. Nothing outside both ranges.
    std::optional<QVariant> wideInteger(const Object& o) const
    {
        const quint64 high = integerAt(o.offset + 1, 8);
        const quint64 low = integerAt(o.offset + 9, 8);
        if (high == 0)
            return low > quint64(std::numeric_limits<qint64>::max()) ? QVariant(low) : QVariant(qint64(low));
        if (high == std::numeric_limits<quint64>::max() && (low >> 63) == 1)
            return QVariant(static_cast<qint64>(low));
        return std::nullopt;
    }

    // Walks every object reached from the top once, depth first with an explicit stack: each
    // must be well formed, a container may not be reached again from inside itself, and
    // containers nest at most kDeepest deep. Dictionary keys must be scalars.
    bool checkGraph()
    {
        enum class Seen : quint8 { no, open, done };
        std::vector<Seen> seen(m_objectCount, Seen::no);
        struct Frame {
            Items items;
            quint64 next;
            bool dictionary;
            quint64 self;
        };
        std::vector<Frame> stack;
        // The objects of a sound list share no bytes, so the references and texts of those
        // checked cover no more than the file. Many references whose offsets name one long
        // string or container, or objects that overlap, would otherwise cost the square of the
        // file (a list of 1 MB took gigabytes so) and more.
        quint64 covered = 0;
        const auto cover = [&](quint64 bytes) {
            if (bytes > size() - covered)
                return false;
            covered += bytes;
            return true;
        };
        // Checks one reference met on the way; containers are entered, others checked at once.
        const auto visit = [&](quint64 reference, bool asKey) {
            if (seen[reference] == Seen::open)
                return false; // a container that holds itself
            const std::optional<Object> found = object(reference);
            if (!found)
                return false;
            if (asKey && isContainer(*found))
                return false;
            if (seen[reference] == Seen::done)
                return true;
            if (!isContainer(*found)) {
                seen[reference] = Seen::done;
                return checkScalar(*found) && cover(bytesOf(*found));
            }
            if (stack.size() >= kDeepest)
                return false;
            const std::optional<Items> items = itemsOf(*found);
            if (!items || !cover(items->references * m_referenceSize))
                return false;
            seen[reference] = Seen::open;
            stack.push_back({*items, 0, found->type == 0xD, reference});
            return true;
        };
        if (!visit(m_topObject, false))
            return false;
        while (!stack.empty()) {
            Frame& frame = stack.back();
            if (frame.next == frame.items.references) {
                seen[frame.self] = Seen::done;
                stack.pop_back();
                continue;
            }
            const quint64 index = frame.next++;
            const bool key = frame.dictionary && index < frame.items.count;
            if (!visit(frame.items.reference(index, m_referenceSize, *this), key))
                return false;
        }
        return true;
    }

    // A scalar value of a checked list; an invalid QVariant for kinds that are left out.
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
            return QVariant();
        case 0x1:
            // 1, 2 and 4 bytes are unsigned, 8 bytes signed, 16 bytes whatever needs more.
            if (o.extra == 4)
                return wideInteger(o);
            return QVariant(static_cast<qint64>(integerAt(o.offset + 1, quint64(1) << o.extra)));
        case 0x2:
            if (o.extra == 2)
                return QVariant(static_cast<double>(std::bit_cast<float>(static_cast<quint32>(integerAt(o.offset + 1, 4)))));
            return QVariant(std::bit_cast<double>(integerAt(o.offset + 1, 8)));
        case 0x5:
        case 0x6: {
            const auto [count, start] = *lengthOf(o);
            QString text;
            if (o.type == 0x5) {
                text = QString::fromLatin1(m_bytes.sliced(static_cast<qsizetype>(start), static_cast<qsizetype>(count)));
            } else {
                text.resize(static_cast<qsizetype>(count));
                for (quint64 i = 0; i < count; ++i)
                    text[static_cast<qsizetype>(i)] = QChar(static_cast<char16_t>(integerAt(start + 2 * i, 2)));
            }
            m_strings.insert(reference, text);
            return QVariant(text);
        }
        default: // dates, data, uids and containers are left out
            return QVariant();
        }
    }

    QByteArrayView m_bytes;
    quint64 m_offsetSize = 0;
    quint64 m_referenceSize = 0;
    quint64 m_objectCount = 0;
    quint64 m_topObject = 0;
    quint64 m_tableOffset = 0;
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
