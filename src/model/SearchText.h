#pragma once

#include <QString>
#include <QStringView>

namespace tessera {

// The form in which search queries and the names they are matched against are compared: case,
// diacritics and character width folded away, and only letters and numbers kept. Both sides go
// through the same folding, so "Café-Ólé 2" and "cafeole2" are the same text.
struct SearchText {
    static QString normalize(QStringView text);
    // The same by the whole Unicode procedure, without the shortcuts that `normalize` takes for
    // ASCII, Latin letters and ideographs; what those shortcuts must agree with.
    static QString normalizeFully(QStringView text);

    // Whether a character, given by its first scalar, is a letter or a number in the Unicode sense.
    static bool isLetterOrNumber(char32_t scalar);
};

}
