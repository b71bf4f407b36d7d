#include "library/MandarinLatin.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>

#include <memory>
#include <optional>
#include <vector>

namespace tessera {
namespace {

constexpr UChar32 kBlockStart = 0x3400; // CJK Unified Ideographs Extension A ...
constexpr UChar32 kBlockEnd = 0x9FFF;   // ... to the end of the CJK Unified Ideographs

// The first step of "Han-Latin" as the table reproduces it: ideographs and ASCII need none of its
// foldings, and it puts a space between an ideograph and a neighbouring letter.
const char16_t* const kSpacingRules =
    u"::[[㆒-㆟㈠-㉇㊀-㊰㋀-㋋㍘-㍰㍻-㍿㏠-㏾ 🈐-🈒🈔-🈺🉀-🉈🉐🉑][:ideographic:][:sc=han:]] nfkc;\n"
    u"::fullwidth-halfwidth;\n"
    u"｡ > '.';\n"
    u"[[:Ideographic:][.,\\:;?!．，：？！｡、；[:Pe:][:Pf:]]]{}[:Letter:] > ' ';\n"
    u"[:Letter:][:Mark:]*{}[[:Ideographic:][:Ps:][:Pi:]] > ' ';";

std::unique_ptr<icu::Transliterator> createTransliterator()
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> created(icu::Transliterator::createInstance("Han-Latin", UTRANS_FORWARD, status));
    return U_SUCCESS(status) ? std::move(created) : nullptr;
}

icu::Transliterator* threadTransliterator()
{
    thread_local std::unique_ptr<icu::Transliterator> transliterator = createTransliterator();
    return transliterator.get();
}

// The reading of every ideograph that a plain rule "[ideographs] > reading;" gives. Characters
// that appear in any other kind of rule are marked, and names holding them use the rules.
struct ReadingTable {
    std::vector<quint16> block; // reading index + 1 for U+3400 to U+9FFF; 0 for none
    QHash<char32_t, quint16> beyond;
    QSet<char32_t> contextual;
    QStringList readings;

    // The reading index, or nothing when the character must go through the rules.
    std::optional<quint16> reading(UChar32 c) const
    {
        if (contextual.contains(static_cast<char32_t>(c)))
            return std::nullopt;
        quint16 slot = 0;
        if (c >= kBlockStart && c <= kBlockEnd)
            slot = block[static_cast<size_t>(c - kBlockStart)];
        else
            slot = beyond.value(static_cast<char32_t>(c), 0);
        if (slot == 0)
            return std::nullopt;
        return static_cast<quint16>(slot - 1);
    }
};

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

void markCharacters(const icu::UnicodeString& text, int32_t start, int32_t end, ReadingTable& table)
{
    for (int32_t i = start; i < end;) {
        const UChar32 c = text.char32At(i);
        i += U16_LENGTH(c);
        if (c >= 0x80 || u_isalnum(c))
            table.contextual.insert(static_cast<char32_t>(c));
    }
}

// Marks the characters that a rule of another kind replaces: its key between "{" and "}", or
// its whole source side. A name without them is never changed by that rule, whatever its
// context characters.
void markContextual(const icu::UnicodeString& rule, ReadingTable& table)
{
    int32_t end = rule.indexOf(u" > ");
    if (end < 0)
        end = rule.length();
    const int32_t open = rule.indexOf(u'{');
    const int32_t close = rule.indexOf(u'}');
    if (open >= 0 && close > open && close < end && rule.indexOf(u'[') < 0)
        markCharacters(rule, open + 1, close, table);
    else
        markCharacters(rule, 0, end, table);
}

// Reads one rule "[set] > reading;"; any other rule marks its characters.
void readRule(const icu::UnicodeString& rule, QHash<QString, quint16>& indexes, ReadingTable& table)
{
    const int32_t arrow = rule.indexOf(u"] > ");
    if (!rule.startsWith(u"[") || arrow < 0 || !rule.endsWith(u";")) {
        markContextual(rule, table);
        return;
    }
    const icu::UnicodeString pattern(rule, 0, arrow + 1);
    const icu::UnicodeString output(rule, arrow + 4, rule.length() - arrow - 5);
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeSet set(pattern, status);
    if (U_FAILURE(status) || !isReadingText(output)) {
        markContextual(rule, table);
        return;
    }
    const QString reading = QString(reinterpret_cast<const QChar*>(output.getBuffer()), output.length());
    auto found = indexes.find(reading);
    if (found == indexes.end()) {
        found = indexes.insert(reading, static_cast<quint16>(table.readings.size()));
        table.readings.append(reading);
    }
    const quint16 slot = static_cast<quint16>(*found + 1);
    for (int32_t r = 0; r < set.getRangeCount(); ++r)
        for (UChar32 c = set.getRangeStart(r); c <= set.getRangeEnd(r); ++c) {
            // A character outside the ideographs would need the rules' view of its neighbours.
            if (!u_hasBinaryProperty(c, UCHAR_IDEOGRAPHIC)) {
                table.contextual.insert(static_cast<char32_t>(c));
                continue;
            }
            // The first rule that matches a character wins.
            if (c >= kBlockStart && c <= kBlockEnd) {
                quint16& entry = table.block[static_cast<size_t>(c - kBlockStart)];
                if (entry == 0)
                    entry = slot;
            } else if (!table.beyond.contains(static_cast<char32_t>(c))) {
                table.beyond.insert(static_cast<char32_t>(c), slot);
            }
        }
    if (set.hasStrings())
        markCharacters(pattern, 0, pattern.length(), table);
}

std::optional<ReadingTable> readTable()
{
    const std::unique_ptr<icu::Transliterator> transliterator = createTransliterator();
    if (!transliterator || transliterator->getFilter() || transliterator->countElements() != 2)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Transliterator& spacing = transliterator->getElement(0, status);
    const icu::Transliterator& readings = transliterator->getElement(1, status);
    if (U_FAILURE(status) || spacing.getFilter() || readings.getFilter())
        return std::nullopt;
    icu::UnicodeString spacingRules;
    spacing.toRules(spacingRules, false);
    if (spacingRules != icu::UnicodeString(kSpacingRules))
        return std::nullopt;

    icu::UnicodeString rules;
    readings.toRules(rules, false);
    ReadingTable table;
    table.block.assign(static_cast<size_t>(kBlockEnd - kBlockStart + 1), 0);
    QHash<QString, quint16> indexes;
    for (int32_t start = 0; start < rules.length();) {
        int32_t end = rules.indexOf(u'\n', start);
        if (end < 0)
            end = rules.length();
        const icu::UnicodeString rule(rules, start, end - start);
        start = end + 1;
        if (!rule.isEmpty())
            readRule(rule, indexes, table);
    }
    if (table.readings.isEmpty() || table.readings.size() > 0xFFFE)
        return std::nullopt;
    return table;
}

const ReadingTable* table()
{
    static const std::optional<ReadingTable> table = readTable();
    return table ? &*table : nullptr;
}

bool isLetter(UChar32 c)
{
    return (U_GET_GC_MASK(c) & U_GC_L_MASK) != 0;
}

// The space the first step puts between two neighbours of a plain name.
bool spaceBetween(UChar32 before, UChar32 after)
{
    const int8_t type = u_charType(before);
    const bool closes = u_hasBinaryProperty(before, UCHAR_IDEOGRAPHIC) || type == U_END_PUNCTUATION
        || type == U_FINAL_PUNCTUATION
        || (before < 0x80 && QStringView(u".,:;?!").contains(QChar(static_cast<char16_t>(before))));
    if (closes && isLetter(after))
        return true;
    const int8_t next = u_charType(after);
    return isLetter(before)
        && (u_hasBinaryProperty(after, UCHAR_IDEOGRAPHIC) || next == U_START_PUNCTUATION || next == U_INITIAL_PUNCTUATION);
}

// The transliteration by the table, or nothing when a character needs the rules.
std::optional<QString> byTable(const QString& text, const ReadingTable& table)
{
    QString result;
    result.reserve(text.size() * 4);
    UChar32 previous = -1;
    for (qsizetype i = 0; i < text.size();) {
        char32_t c = text[i].unicode();
        qsizetype length = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            length = 2;
        }
        std::optional<quint16> reading;
        if (c >= 0x80) {
            reading = table.reading(static_cast<UChar32>(c));
            if (!reading)
                return std::nullopt;
        } else if (table.contextual.contains(c)) {
            return std::nullopt;
        }
        if (previous >= 0 && spaceBetween(previous, static_cast<UChar32>(c)))
            result.append(u' ');
        if (reading)
            result.append(table.readings[*reading]);
        else
            result.append(QStringView(text).mid(i, length));
        previous = static_cast<UChar32>(c);
        i += length;
    }
    return result;
}

}

QString MandarinLatin::transliterateByRules(const QString& text)
{
    icu::Transliterator* transliterator = threadTransliterator();
    if (!transliterator)
        return {};
    icu::UnicodeString buffer(reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()));
    transliterator->transliterate(buffer);
    return QString(reinterpret_cast<const QChar*>(buffer.getBuffer()), buffer.length());
}

QString MandarinLatin::transliterate(const QString& text)
{
    if (const ReadingTable* readings = table())
        if (std::optional<QString> quick = byTable(text, *readings))
            return *quick;
    return transliterateByRules(text);
}

bool MandarinLatin::hasTable()
{
    return table() != nullptr;
}

}
