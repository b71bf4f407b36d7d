/*
 * Turns a key press into a global shortcut, or into nothing when it cannot serve as one. The
 * modifiers are translated first, giving both the stored mask and the leading symbols of the
 * display text. The key is then tried as a function key, as the space bar and last by the
 * characters it types, which must pass the ICU-based name check.
 */
#include "model/Shortcut.h"

#include "platform/KeyPress.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>

#include <array>
#include <memory>

namespace tessera {
namespace {

struct Modifier {
    uint32_t eventFlag;
    uint32_t carbonBit;
    char16_t symbol;
};

// In display order.
constexpr std::array kModifiers = {
    Modifier{0x40000, 0x1000, u'⌃'},  // control
    Modifier{0x80000, 0x800, u'⌥'},   // option
    Modifier{0x20000, 0x200, u'⇧'},   // shift
    Modifier{0x100000, 0x100, u'⌘'},  // command
};

constexpr uint32_t kChordBits = 0x1000 | 0x800 | 0x100; // control, option, command: shift alone does not qualify
constexpr uint32_t kSpaceKey = 49;
constexpr qsizetype kMaxCharacters = 3;

struct FunctionKey {
    uint32_t key;
    int number;
};

constexpr std::array kFunctionKeys = {
    FunctionKey{122, 1}, FunctionKey{120, 2}, FunctionKey{99, 3},  FunctionKey{118, 4},
    FunctionKey{96, 5},  FunctionKey{97, 6},  FunctionKey{98, 7},  FunctionKey{100, 8},
    FunctionKey{101, 9}, FunctionKey{109, 10}, FunctionKey{103, 11}, FunctionKey{111, 12},
};

// A user-perceived character is a letter or a number by the properties of its first code point.
bool isLetterOrNumber(char32_t point)
{
    return u_hasBinaryProperty(static_cast<UChar32>(point), UCHAR_ALPHABETIC)
        || u_getIntPropertyValue(static_cast<UChar32>(point), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

// Whether the text is one to three characters (grapheme clusters), each a letter or a number.
bool isKeyName(const QString& text)
{
    if (text.isEmpty())
        return false;
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::BreakIterator> clusters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !clusters)
        return false;
    // Aliases the buffer of `text` without copying it, so `text` must stay unchanged while the
    // iterator runs.
    const icu::UnicodeString storage(false, reinterpret_cast<const UChar*>(text.utf16()),
                                     static_cast<int32_t>(text.size()));
    clusters->setText(storage);
    qsizetype count = 0;
    for (int32_t start = clusters->first(), end = clusters->next(); end != icu::BreakIterator::DONE;
         start = end, end = clusters->next()) {
        if (++count > kMaxCharacters || !isLetterOrNumber(storage.char32At(start)))
            return false;
    }
    return true;
}

}

std::optional<Shortcut> Shortcut::from(const KeyPress& press)
{
    QString display;
    uint32_t flags = 0;
    // One pass fills mask and text together, so the symbols follow the table's order. Control and
    // option give 0x1000 | 0x800 = 6144 and "⌃⌥", the same mask as in standard().
    for (const Modifier& modifier : kModifiers) {
        if (press.modifierFlags & modifier.eventFlag) {
            display.append(QChar(modifier.symbol));
            flags |= modifier.carbonBit;
        }
    }

    const uint32_t key = press.keyCode;
    // Tested ahead of the chord rule, so a function key needs no modifier: key 96 alone gives "F5"
    // with flags 0.
    for (const FunctionKey& function : kFunctionKeys) {
        if (function.key == key)
            return Shortcut{key, flags, display + u'F' + QString::number(function.number)};
    }

    if (!(flags & kChordBits))
        return std::nullopt;
    if (key == kSpaceKey)
        return Shortcut{key, flags, display + QStringLiteral(" Space")};

    if (!press.charactersIgnoringModifiers)
        return std::nullopt;
    // Upper-casing can lengthen the text ("ß" becomes "SS"), so the character count has to be
    // checked on the result.
    const QString name = press.charactersIgnoringModifiers->toUpper();
    if (!isKeyName(name))
        return std::nullopt;
    return Shortcut{key, flags, display + name};
}

}
