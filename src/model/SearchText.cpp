#include "model/SearchText.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <array>
#include <memory>
#include <optional>

namespace tessera {
namespace {

bool isAscii(QStringView text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// Every ASCII character is a character of its own, and folding it is plain lower-casing.
QString normalizeAscii(QStringView text)
{
    QString folded;
    folded.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 'A' && u <= 'Z')
            folded.append(QChar(u + ('a' - 'A')));
        else if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9'))
            folded.append(c);
    }
    return folded;
}

// Full-width and half-width forms are replaced by their ordinary counterparts.
icu::UnicodeString foldWidth(const icu::UnicodeString& text, const icu::Normalizer2& compatibility)
{
    icu::UnicodeString folded;
    for (int32_t i = 0; i < text.length();) {
        const UChar32 c = text.char32At(i);
        i += U16_LENGTH(c);
        const int type = u_getIntPropertyValue(c, UCHAR_DECOMPOSITION_TYPE);
        icu::UnicodeString narrow;
        if ((type == U_DT_WIDE || type == U_DT_NARROW) && compatibility.getDecomposition(c, narrow))
            folded.append(narrow);
        else
            folded.append(c);
    }
    return folded;
}

// Combining marks that only decorate their base letter: accents, cedillas, vowel points, the
// kana voicing marks. Marks that carry a sound of their own, such as most Indic vowel signs, stay.
icu::UnicodeString stripDiacritics(const icu::UnicodeString& decomposed)
{
    icu::UnicodeString stripped;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        i += U16_LENGTH(c);
        if (u_charType(c) == U_NON_SPACING_MARK && u_hasBinaryProperty(c, UCHAR_DIACRITIC))
            continue;
        stripped.append(c);
    }
    return stripped;
}

// Break iterators are not thread-safe; each thread keeps its own.
icu::BreakIterator* characters()
{
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> created(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(created) : nullptr;
    }();
    return iterator.get();
}

QString keepLettersAndNumbers(const icu::UnicodeString& text)
{
    QString kept;
    kept.reserve(text.length());
    const auto* units = reinterpret_cast<const char16_t*>(text.getBuffer());
    icu::BreakIterator* iterator = characters();
    if (!iterator) {
        // Without cluster boundaries every scalar is judged alone, marks included.
        for (int32_t i = 0; i < text.length();) {
            const UChar32 c = text.char32At(i);
            const int32_t length = U16_LENGTH(c);
            if (SearchText::isLetterOrNumber(static_cast<char32_t>(c)))
                kept.append(QStringView(units + i, length));
            i += length;
        }
        return kept;
    }
    iterator->setText(text);
    int32_t start = iterator->first();
    for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE; start = end, end = iterator->next())
        if (SearchText::isLetterOrNumber(static_cast<char32_t>(text.char32At(start))))
            kept.append(QStringView(units + start, end - start));
    return kept;
}

}

bool SearchText::isLetterOrNumber(char32_t scalar)
{
    const auto c = static_cast<UChar32>(scalar);
    return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

namespace {

// The Latin letters beyond ASCII that names and transliterations mostly use (Latin-1 and the
// Latin Extended blocks): each folds on its own, whatever its neighbours.
constexpr char16_t kLatinStart = 0x00A0;
constexpr char16_t kLatinEnd = 0x024F;
// The CJK Unified Ideographs and Extension A: no case, no width, no marks, no decompositions.
constexpr char16_t kIdeographStart = 0x3400;
constexpr char16_t kIdeographEnd = 0x9FFF;

const std::array<QString, kLatinEnd - kLatinStart + 1>& latinFoldings()
{
    static const std::array<QString, kLatinEnd - kLatinStart + 1> table = [] {
        std::array<QString, kLatinEnd - kLatinStart + 1> built;
        for (char16_t c = kLatinStart; c <= kLatinEnd; ++c)
            built[static_cast<size_t>(c - kLatinStart)] = SearchText::normalizeFully(QStringView(&c, 1));
        return built;
    }();
    return table;
}

// The folded text when every code unit folds on its own; nothing otherwise.
std::optional<QString> normalizeByCharacter(QStringView text)
{
    QString folded;
    folded.reserve(text.size());
    const std::array<QString, kLatinEnd - kLatinStart + 1>* latin = nullptr;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            if (u >= 'A' && u <= 'Z')
                folded.append(QChar(u + ('a' - 'A')));
            else if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9'))
                folded.append(c);
        } else if (u >= kIdeographStart && u <= kIdeographEnd) {
            if (SearchText::isLetterOrNumber(u))
                folded.append(c);
        } else if (u >= kLatinStart && u <= kLatinEnd) {
            if (!latin)
                latin = &latinFoldings();
            folded.append((*latin)[static_cast<size_t>(u - kLatinStart)]);
        } else {
            return std::nullopt;
        }
    }
    return folded;
}

}

QString SearchText::normalize(QStringView text)
{
    if (isAscii(text))
        return normalizeAscii(text);
    if (std::optional<QString> folded = normalizeByCharacter(text))
        return *folded;
    return normalizeFully(text);
}

QString SearchText::normalizeFully(QStringView text)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* compatibility = icu::Normalizer2::getNFKCInstance(status);
    const icu::Normalizer2* decomposition = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* composition = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status))
        return {};

    const icu::UnicodeString source(false, reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()));
    // Case folding comes before the marks are stripped, as it can give marks of its own (İ, ǰ).
    icu::UnicodeString folded = foldWidth(source, *compatibility);
    folded.foldCase(U_FOLD_CASE_DEFAULT);
    const icu::UnicodeString composed = composition->normalize(stripDiacritics(decomposition->normalize(folded, status)), status);
    if (U_FAILURE(status))
        return {};
    return keepLettersAndNumbers(composed);
}

}
