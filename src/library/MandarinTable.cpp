/*
 * Builds a lookup from ideographs to their Latin readings out of ICU's own rule text, and keeps a
 * binary copy of it on disk. load tries the copy first, and decode accepts it after checking the
 * digest, the format and the ICU versions; otherwise fromRules parses the rules line by line and
 * load stores the encoded result. While the rules are read, a Reading gathers slots and marked
 * characters in hash containers. These end up as sorted vectors, which the binary searches in
 * reading and contextual depend on. A slot is a reading's index plus one, so that 0 can mean no
 * reading.
 */
#include "library/MandarinTable.h"

#include "library/CacheFile.h"
#include "platform/RegularFile.h"

#include <QCryptographicHash>
#include <QHash>
#include <QSet>
#include <QtEndian>

#include <unicode/icudataver.h>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <unicode/uversion.h>

#include <algorithm>
#include <memory>

namespace tessera {
namespace {

// The first step of "Han-Latin" as the table reproduces it: ideographs and ASCII need none of its
// foldings, and it puts a space between an ideograph and a neighbouring letter.
const char16_t* const kSpacingRules =
    u"::[[㆒-㆟㈠-㉇㊀-㊰㋀-㋋㍘-㍰㍻-㍿㏠-㏾ 🈐-🈒🈔-🈺🉀-🉈🉐🉑][:ideographic:][:sc=han:]] nfkc;\n"
    u"::fullwidth-halfwidth;\n"
    u"｡ > '.';\n"
    u"[[:Ideographic:][.,\\:;?!．，：？！｡、；[:Pe:][:Pf:]]]{}[:Letter:] > ' ';\n"
    u"[:Letter:][:Mark:]*{}[[:Ideographic:][:Ps:][:Pi:]] > ' ';";

// Both ends belong to the block, hence the + 1: 0x9FFF - 0x3400 + 1 = 0x6C00, or 27,648 slots.
constexpr size_t kBlockSize = MandarinTable::kBlockEnd - MandarinTable::kBlockStart + 1;
// Slots are index + 1 in 16 bits with 0 reserved, so this many readings still number from 1 to
// 0xFFFE without wrapping.
constexpr qsizetype kMaxReadings = 0xFFFE;
constexpr qsizetype kMaxReadingLength = 64;
constexpr char32_t kLastCharacter = 0x10FFFF;
constexpr char kMagic[8] = {'T', 'e', 's', 's', 'H', 'a', 'n', 'L'};
// Must change whenever the layout written by encode changes, so that decode refuses copies in the
// earlier layout.
constexpr quint32 kFormat = 1;
constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;
constexpr QCryptographicHash::Algorithm kDigest = QCryptographicHash::Sha256;
// The length of a SHA-256 digest; it has to follow kDigest, as decode cuts this many bytes off the
// end.
constexpr qsizetype kDigestBytes = 32;

// The table while the rules are read: the first rule that gives a character its reading wins.
struct Reading {
    MandarinTable table;
    // Slots of ideographs outside the block, hashed for the duplicate check; fromRules turns them
    // into the sorted vector.
    QHash<char32_t, quint16> beyond;
    QSet<char32_t> marked;
    // From a reading's text to its index in table.readings, so that rules with the same output
    // share one entry.
    QHash<QString, quint16> indexes;
};

// Accepts letters and non-spacing marks, whether "ē" comes as one character or as "e" and a
// combining macron. Spaces, quotes, cursor signs and other rule syntax fail, so an output that
// passes can be taken literally.
bool isReadingText(const icu::UnicodeString& text)
{
    if (text.isEmpty())
        return false;
    for (int32_t i = 0; i < text.length();) {
        const UChar32 c = text.char32At(i);
        i += U16_LENGTH(c);
        if (!u_isalpha(c) && u_charType(c) != U_NON_SPACING_MARK)
            return false;
    }
    return true;
}

void markCharacters(const icu::UnicodeString& text, int32_t start, int32_t end, Reading& reading)
{
    for (int32_t i = start; i < end;) {
        const UChar32 c = text.char32At(i);
        i += U16_LENGTH(c);
        // ASCII punctuation and spaces are skipped here because they are the syntax of the rule
        // text. ASCII letters and digits, and everything from 0x80 up, are marked.
        if (c >= 0x80 || u_isalnum(c))
            reading.marked.insert(static_cast<char32_t>(c));
    }
}

// Marks the characters that a rule of another kind replaces: its key between "{" and "}", or
// its whole source side. A name without them is never changed by that rule, whatever its
// context characters.
void markContextual(const icu::UnicodeString& rule, Reading& reading)
{
    int32_t end = rule.indexOf(u" > ");
    if (end < 0)
        end = rule.length();
    const int32_t open = rule.indexOf(u'{');
    const int32_t close = rule.indexOf(u'}');
    // The key alone is marked only when the rule has no set: "a { b } c > d" marks just b. With a
    // "[" the braces may belong to the set's own syntax, so the whole source side is marked.
    // Marking too much costs speed, not correctness, since marked characters go through the rules.
    if (open >= 0 && close > open && close < end && rule.indexOf(u'[') < 0)
        markCharacters(rule, open + 1, close, reading);
    else
        markCharacters(rule, 0, end, reading);
}

// Reads one rule "[set] > reading;"; any other rule marks its characters.
void readRule(const icu::UnicodeString& rule, Reading& reading)
{
    const int32_t arrow = rule.indexOf(u"] > ");
    if (!rule.startsWith(u"[") || arrow < 0 || !rule.endsWith(u";")) {
        markContextual(rule, reading);
        return;
    }
    // For "[微薇] > wēi;" the arrow is found at 3 and the length is 11. The pattern is the first 4
    // units, and the output starts at 7 with 11 - 3 - 5 = 3 units, which leaves out the semicolon.
    const icu::UnicodeString pattern(rule, 0, arrow + 1);
    const icu::UnicodeString output(rule, arrow + 4, rule.length() - arrow - 5);
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeSet set(pattern, status);
    if (U_FAILURE(status) || !isReadingText(output)) {
        markContextual(rule, reading);
        return;
    }
    MandarinTable& table = reading.table;
    const QString text = QString(reinterpret_cast<const QChar*>(output.getBuffer()), output.length());
    auto found = reading.indexes.find(text);
    if (found == reading.indexes.end()) {
        // The index can wrap here if there are too many readings; fromRules checks the count
        // afterwards and drops the whole table in that case.
        found = reading.indexes.insert(text, static_cast<quint16>(table.readings.size()));
        table.readings.append(text);
    }
    const quint16 slot = static_cast<quint16>(*found + 1);
    for (int32_t r = 0; r < set.getRangeCount(); ++r)
        for (UChar32 c = set.getRangeStart(r); c <= set.getRangeEnd(r); ++c) {
            const auto character = static_cast<char32_t>(c);
            // A character outside the ideographs would need the rules' view of its neighbours.
            if (!u_hasBinaryProperty(c, UCHAR_IDEOGRAPHIC)) {
                // Marking makes reading return nothing for the character, which sends the name
                // through the transliterator.
                reading.marked.insert(character);
                continue;
            }
            if (character >= MandarinTable::kBlockStart && character <= MandarinTable::kBlockEnd) {
                quint16& entry = table.block[character - MandarinTable::kBlockStart];
                // An entry that is already set stays, so the rules must be read in their own
                // order.
                if (entry == 0)
                    entry = slot;
            } else if (!reading.beyond.contains(character)) {
                reading.beyond.insert(character, slot);
            }
        }
    // A string in the set matches several characters at once, which one slot per character cannot
    // express. The pattern's characters are marked as a whole; the slots given above remain, but
    // reading looks at the marks first.
    if (set.hasStrings())
        markCharacters(pattern, 0, pattern.length(), reading);
}

QByteArray versionText(const UVersionInfo version)
{
    char text[U_MAX_VERSION_STRING_LENGTH + 1] = {};
    u_versionToString(version, text);
    return QByteArray(text);
}

// The pieces of the stored form, little-endian.
class Writer {
public:
    void bytes(QByteArrayView data) { m_bytes.append(data.data(), data.size()); }
    void u16(quint16 value)
    {
        char raw[2];
        qToLittleEndian(value, raw);
        bytes(QByteArrayView(raw, 2));
    }
    void u32(quint32 value)
    {
        char raw[4];
        qToLittleEndian(value, raw);
        bytes(QByteArrayView(raw, 4));
    }
    // A mutable reference, so that encode can append the digest to the bytes it has just hashed.
    QByteArray& result() { return m_bytes; }

private:
    QByteArray m_bytes;
};

// Reads the stored form front to back without copying, so the viewed bytes must outlive it. A read
// that does not fit gives nothing and leaves the position where it was.
class Reader {
public:
    explicit Reader(QByteArrayView bytes) : m_bytes(bytes) {}

    std::optional<QByteArrayView> bytes(qsizetype count)
    {
        // Comparing with what is left, rather than adding count to m_at, cannot overflow.
        if (count < 0 || count > m_bytes.size() - m_at)
            return std::nullopt;
        const QByteArrayView taken = m_bytes.sliced(m_at, count);
        m_at += count;
        return taken;
    }
    std::optional<quint16> u16()
    {
        const std::optional<QByteArrayView> raw = bytes(2);
        return raw ? std::optional(qFromLittleEndian<quint16>(raw->data())) : std::nullopt;
    }
    std::optional<quint32> u32()
    {
        const std::optional<QByteArrayView> raw = bytes(4);
        return raw ? std::optional(qFromLittleEndian<quint32>(raw->data())) : std::nullopt;
    }
    // A count of items of `size` bytes each that the rest can hold, and at most `limit`.
    std::optional<quint32> count(qsizetype size, quint32 limit)
    {
        const std::optional<quint32> value = u32();
        // The product is taken in 64 bits, so a huge count cannot wrap and pass. This check comes
        // before the callers reserve memory for that many items.
        if (!value || *value > limit || qint64(*value) * size > m_bytes.size() - m_at)
            return std::nullopt;
        return value;
    }
    bool atEnd() const { return m_at == m_bytes.size(); }

private:
    QByteArrayView m_bytes;
    qsizetype m_at = 0;
};

bool decodeReadings(Reader& reader, QStringList& readings)
{
    // Two bytes is the length field alone, the least a reading can take, so the text of each
    // reading needs its own check below.
    const std::optional<quint32> count = reader.count(2, kMaxReadings);
    if (!count || *count == 0)
        return false;
    readings.reserve(*count);
    for (quint32 i = 0; i < *count; ++i) {
        const std::optional<quint16> length = reader.u16();
        if (!length || *length == 0 || *length > kMaxReadingLength)
            return false;
        const std::optional<QByteArrayView> units = reader.bytes(qsizetype(*length) * 2);
        if (!units)
            return false;
        QString reading(*length, Qt::Uninitialized);
        for (quint16 u = 0; u < *length; ++u)
            reading[u] = QChar(qFromLittleEndian<quint16>(units->data() + 2 * u));
        readings.append(reading);
    }
    return true;
}

bool decodeBlock(Reader& reader, std::vector<quint16>& block, qsizetype readings)
{
    const std::optional<quint32> count = reader.count(2, kBlockSize);
    if (!count || *count != kBlockSize)
        return false;
    // Not checked before use, because count has already made sure that kBlockSize items of two
    // bytes are left.
    const std::optional<QByteArrayView> raw = reader.bytes(qsizetype(kBlockSize) * 2);
    block.resize(kBlockSize);
    for (size_t i = 0; i < kBlockSize; ++i) {
        block[i] = qFromLittleEndian<quint16>(raw->data() + 2 * i);
        // Equal is allowed because slots start at 1: with 400 readings, slot 400 is the last one,
        // index 399, and 401 points past the end.
        if (block[i] > readings)
            return false;
    }
    return true;
}

bool decodeBeyond(Reader& reader, std::vector<MandarinTable::Beyond>& beyond, qsizetype readings)
{
    const std::optional<quint32> count = reader.count(6, kLastCharacter + 1);
    if (!count)
        return false;
    beyond.reserve(*count);
    // The count is known to fit in what is left.
    for (quint32 i = 0; i < *count; ++i) {
        const char32_t character = *reader.u32();
        const quint16 slot = *reader.u16();
        const bool inBlock = character >= MandarinTable::kBlockStart && character <= MandarinTable::kBlockEnd;
        const bool ordered = beyond.empty() || beyond.back().character < character;
        // The strict order is what lower_bound in reading needs, and it also rules out duplicates.
        // Characters of the block are refused because reading looks them up in block alone, and
        // slot 0 because a character without a reading has no entry here.
        if (character < 0x80 || character > kLastCharacter || inBlock || !ordered || slot == 0 || slot > readings)
            return false;
        beyond.push_back({character, slot});
    }
    return true;
}

bool decodeMarked(Reader& reader, std::vector<char32_t>& marked)
{
    const std::optional<quint32> count = reader.count(4, kLastCharacter + 1);
    if (!count)
        return false;
    marked.reserve(*count);
    // The count is known to fit in what is left.
    for (quint32 i = 0; i < *count; ++i) {
        const char32_t character = *reader.u32();
        // Strictly ascending, as binary_search in contextual requires.
        if (character > kLastCharacter || (!marked.empty() && marked.back() >= character))
            return false;
        marked.push_back(character);
    }
    return true;
}

}

std::optional<quint16> MandarinTable::reading(char32_t c) const
{
    // Comes before the lookup because a character can have a slot and be marked too; the mark must
    // win, or the table would ignore the other rule.
    if (contextual(c))
        return std::nullopt;
    quint16 slot = 0;
    if (c >= kBlockStart && c <= kBlockEnd) {
        slot = block[c - kBlockStart];
    } else {
        const auto found = std::lower_bound(beyond.begin(), beyond.end(), c,
                                            [](const Beyond& entry, char32_t key) { return entry.character < key; });
        // lower_bound gives the first entry not below c, which may be a later character or the
        // end, so both are tested.
        if (found != beyond.end() && found->character == c)
            slot = found->slot;
    }
    if (slot == 0)
        return std::nullopt;
    return static_cast<quint16>(slot - 1);
}

bool MandarinTable::contextual(char32_t c) const
{
    return std::binary_search(marked.begin(), marked.end(), c);
}

std::optional<MandarinTable> MandarinTable::fromRules()
{
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::Transliterator> transliterator(icu::Transliterator::createInstance("Han-Latin", UTRANS_FORWARD, status));
    // The table stands for exactly two steps, spacing and then readings. A filter on the whole or
    // on either step would exempt characters the table knows nothing of.
    if (U_FAILURE(status) || !transliterator || transliterator->getFilter() || transliterator->countElements() != 2)
        return std::nullopt;
    const icu::Transliterator& spacing = transliterator->getElement(0, status);
    const icu::Transliterator& readings = transliterator->getElement(1, status);
    if (U_FAILURE(status) || spacing.getFilter() || readings.getFilter())
        return std::nullopt;
    icu::UnicodeString spacingRules;
    spacing.toRules(spacingRules, false);
    // Compared as exact text: if ICU words this step differently, there is no table, and names go
    // through the transliterator.
    if (spacingRules != icu::UnicodeString(kSpacingRules))
        return std::nullopt;

    icu::UnicodeString rules;
    readings.toRules(rules, false);
    Reading reading;
    // Must come before readRule, which writes into the block by index.
    reading.table.block.assign(kBlockSize, 0);
    for (int32_t start = 0; start < rules.length();) {
        int32_t end = rules.indexOf(u'\n', start);
        if (end < 0)
            end = rules.length();
        const icu::UnicodeString rule(rules, start, end - start);
        // Skips the line break. For a last rule without one, end is the length, so start passes it
        // and the loop ends.
        start = end + 1;
        if (!rule.isEmpty())
            readRule(rule, reading);
    }
    MandarinTable& table = reading.table;
    if (table.readings.isEmpty() || table.readings.size() > kMaxReadings)
        return std::nullopt;
    for (auto it = reading.beyond.cbegin(); it != reading.beyond.cend(); ++it)
        table.beyond.push_back({it.key(), it.value()});
    // A hash iterates in no fixed order; sorting serves the binary search and makes equal tables
    // compare equal and encode to the same bytes.
    std::sort(table.beyond.begin(), table.beyond.end(),
              [](const Beyond& a, const Beyond& b) { return a.character < b.character; });
    table.marked.assign(reading.marked.cbegin(), reading.marked.cend());
    std::sort(table.marked.begin(), table.marked.end());
    return std::move(reading.table);
}

QByteArray MandarinTable::icuKey()
{
    UVersionInfo library;
    u_getVersion(library);
    UVersionInfo unicode;
    u_getUnicodeVersion(unicode);
    // Zeroed so that the key is well defined even if ICU cannot report a data version.
    UVersionInfo data = {};
    UErrorCode status = U_ZERO_ERROR;
    u_getDataVersion(data, &status);
    return "icu " + versionText(library) + " unicode " + versionText(unicode) + " data " + versionText(data);
}

// The order is magic, format, key, readings, block, beyond, marked and digest, and decode must
// read it back the same way. Each list is preceded by its count. The key's length is stored in 16
// bits, so the key must be shorter than 65,536 bytes.
QByteArray MandarinTable::encode(QByteArrayView key) const
{
    Writer writer;
    writer.bytes(QByteArrayView(kMagic, sizeof kMagic));
    writer.u32(kFormat);
    writer.u16(static_cast<quint16>(key.size()));
    writer.bytes(key);
    writer.u32(static_cast<quint32>(readings.size()));
    for (const QString& reading : readings) {
        writer.u16(static_cast<quint16>(reading.size()));
        for (const QChar c : reading)
            writer.u16(c.unicode());
    }
    writer.u32(static_cast<quint32>(block.size()));
    for (const quint16 slot : block)
        writer.u16(slot);
    writer.u32(static_cast<quint32>(beyond.size()));
    for (const Beyond& entry : beyond) {
        writer.u32(entry.character);
        writer.u16(entry.slot);
    }
    writer.u32(static_cast<quint32>(marked.size()));
    for (const char32_t character : marked)
        writer.u32(character);
    QByteArray& bytes = writer.result();
    // The hash is computed before the append, so it covers everything but itself.
    bytes.append(QCryptographicHash::hash(bytes, kDigest));
    return bytes;
}

std::optional<MandarinTable> MandarinTable::decode(QByteArrayView bytes, QByteArrayView key)
{
    if (bytes.size() < kDigestBytes)
        return std::nullopt;
    const QByteArrayView content = bytes.first(bytes.size() - kDigestBytes);
    if (QCryptographicHash::hash(content, kDigest) != bytes.last(kDigestBytes))
        return std::nullopt;
    Reader reader(content);
    const std::optional<QByteArrayView> magic = reader.bytes(sizeof kMagic);
    // A missing format number is an empty optional, which is unequal to kFormat, so a copy cut
    // short here is refused too.
    if (!magic || *magic != QByteArrayView(kMagic, sizeof kMagic) || reader.u32() != kFormat)
        return std::nullopt;
    const std::optional<quint16> keyLength = reader.u16();
    const std::optional<QByteArrayView> storedKey = keyLength ? reader.bytes(*keyLength) : std::nullopt;
    if (!storedKey || *storedKey != key)
        return std::nullopt;
    MandarinTable table;
    // The readings must come first, because the block and beyond decoders check their slots
    // against the number of readings. Bytes left over after the last list also refuse the copy.
    if (!decodeReadings(reader, table.readings) || !decodeBlock(reader, table.block, table.readings.size())
        || !decodeBeyond(reader, table.beyond, table.readings.size()) || !decodeMarked(reader, table.marked)
        || !reader.atEnd())
        return std::nullopt;
    return table;
}

std::optional<MandarinTable> MandarinTable::load(const QString& folder)
{
    const QString path = folder + u'/' + QLatin1String(kFileName);
    const auto stored = RegularFile::read(path, kMaxFileBytes);
    // A failed read and a refused copy both fall through to the rules, and the new copy then
    // replaces the file. Both decode and encode use icuKey() by default, so a change of ICU
    // version leads here once.
    if (const QByteArray* bytes = std::get_if<QByteArray>(&stored))
        if (std::optional<MandarinTable> table = decode(*bytes))
            return table;
    std::optional<MandarinTable> table = fromRules();
    if (table) {
        CacheFile::makeFolders(folder);
        // A copy that cannot be stored only costs the next start the rules again.
        (void)CacheFile::replace(path, table->encode());
    }
    return table;
}

}
