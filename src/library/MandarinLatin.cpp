/*
 * Turns Chinese text into Latin letters, by a table lookup where that suffices and by ICU's
 * Han-Latin rules otherwise. A text takes one path whole: the first character the table can't
 * settle sends all of it to the rules. The table is built once per process and shared, while each
 * thread keeps its own transliterator. A call to `prepare` must come before the other table users
 * for its folder to count.
 */
#include "library/MandarinLatin.h"

#include "library/MandarinTable.h"

#include <QStringView>

#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>
#include <optional>

namespace tessera {
namespace {

std::unique_ptr<icu::Transliterator> createTransliterator()
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> created(icu::Transliterator::createInstance("Han-Latin", UTRANS_FORWARD, status));
    return U_SUCCESS(status) ? std::move(created) : nullptr;
}

// Null when creation failed; the thread keeps that result and doesn't try again.
icu::Transliterator* threadTransliterator()
{
    thread_local std::unique_ptr<icu::Transliterator> transliterator = createTransliterator();
    return transliterator.get();
}

// The table, made by the first call: from the cache folder's copy when a folder is given.
const MandarinTable* table(const QString* folder = nullptr)
{
    // Initialised once, even with concurrent first callers, so later calls ignore their folder,
    // and a failed load stays failed.
    static const std::optional<MandarinTable> table = folder ? MandarinTable::load(*folder) : MandarinTable::fromRules();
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
    // Both sides are judged on source characters. In "A中,B" a space goes between A and 中 by the
    // last test and between the comma and B by this one, but none before the comma.
    if (closes && isLetter(after))
        return true;
    const int8_t next = u_charType(after);
    return isLetter(before)
        && (u_hasBinaryProperty(after, UCHAR_IDEOGRAPHIC) || next == U_START_PUNCTUATION || next == U_INITIAL_PUNCTUATION);
}

// The transliteration by the table, or nothing when a character needs the rules.
std::optional<QString> byTable(const QString& text, const MandarinTable& table)
{
    QString result;
    result.reserve(text.size() * 4);
    // No character yet, so the result never starts with an added space.
    UChar32 previous = -1;
    for (qsizetype i = 0; i < text.size();) {
        char32_t c = text[i].unicode();
        qsizetype length = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            length = 2;
        }
        std::optional<quint16> reading;
        // ASCII has no reading and is copied as it stands, unless the table marks it as
        // contextual.
        if (c >= 0x80) {
            reading = table.reading(c);
            if (!reading)
                return std::nullopt;
        } else if (table.contextual(c)) {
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

// Returns an empty string when the thread has no transliterator.
QString MandarinLatin::transliterateByRules(const QString& text)
{
    icu::Transliterator* transliterator = threadTransliterator();
    if (!transliterator)
        return {};
    icu::UnicodeString buffer(reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()));
    transliterator->transliterate(buffer);
    return QString(reinterpret_cast<const QChar*>(buffer.getBuffer()), buffer.length());
}

bool MandarinLatin::prepare(const QString& folder)
{
    return table(&folder) != nullptr;
}

QString MandarinLatin::transliterate(const QString& text)
{
    if (const MandarinTable* readings = table())
        if (std::optional<QString> quick = byTable(text, *readings))
            return *quick;
    return transliterateByRules(text);
}

// Builds the table from the rules if nothing has asked for it before.
bool MandarinLatin::hasTable()
{
    return table() != nullptr;
}

}
