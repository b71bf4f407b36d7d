#pragma once

#include <QString>

namespace tessera {

// User-perceived characters (extended grapheme clusters), the unit every length limit counts.
struct Graphemes {
    static qsizetype count(const QString& text);
    // The first `limit` characters of the text.
    static QString prefix(const QString& text, qsizetype limit);
};

// The longest folder title and custom name.
inline constexpr qsizetype kNameLimit = 80;

}
