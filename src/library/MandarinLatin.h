#pragma once

#include <QString>

namespace tessera {

// The Latin transliteration of Mandarin by ICU's "Han-Latin" transform: "微信" gives "wēi xìn".
//
// ICU applies that transform by trying some 1,500 rules at every character, which costs tens of
// microseconds per character. Most names are plain ideographs and ASCII, for which the transform
// comes down to one reading per ideograph and a space between neighbouring letters; for those,
// a table read once from the transform's own rules gives the same text much faster. Every other
// name, and every name when the rules are not of the expected shape, goes through the
// transliterator itself, one per thread, as ICU transliterators must not be shared.
struct MandarinLatin {
    // The transliteration; empty when the transform is unavailable.
    static QString transliterate(const QString& text);
    // The same, always through the transliterator; what the table must agree with.
    static QString transliterateByRules(const QString& text);
    // Whether the table could be read from the transform's rules.
    static bool hasTable();
};

}
