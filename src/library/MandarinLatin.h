#pragma once

#include <QString>

namespace tessera {

// The Latin transliteration of Mandarin by ICU's "Han-Latin" transform: "微信" gives "wēi xìn".
//
// ICU applies that transform by trying some 1,500 rules at every character, which costs tens of
// microseconds per character. Most names are plain ideographs and ASCII, for which the transform
// comes down to one reading per ideograph and a space between neighbouring letters; for those,
// a table of the transform's own readings (MandarinTable) gives the same text much faster. Every
// other name, and every name when the rules are not of the expected shape, goes through the
// transliterator itself, one per thread, as ICU transliterators must not be shared.
struct MandarinLatin {
    // Makes the table ready, from the copy in the cache folder `folder` when this ICU stored it
    // there, else from the rules (storing the copy). Only the first call of this or of any
    // other function here makes the table; the ones without a folder read the rules.
    static bool prepare(const QString& folder);
    // The transliteration; empty when the transform is unavailable.
    static QString transliterate(const QString& text);
    // The same, always through the transliterator; what the table must agree with.
    static QString transliterateByRules(const QString& text);
    // Whether the table could be made.
    static bool hasTable();
};

}
