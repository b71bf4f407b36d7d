/*
 * Builds a font from a fixed family list, which Qt searches in order for each character the
 * earlier families lack.
 */
#include "SystemFont.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace tessera {

QFont systemFont(double size, QFont::Weight weight)
{
    static const QStringList families = {
        QStringLiteral("Inter"),          QStringLiteral("Noto Sans"),        QStringLiteral("Noto Sans Arabic"),
        QStringLiteral("Noto Sans Hebrew"), QStringLiteral("Noto Sans Devanagari"), QStringLiteral("Noto Sans CJK SC"),
    };
    QFont font;
    font.setFamilies(families);
    // Qt rejects pixel sizes of 0 or less, so a size of 0.3, rounded to 0, becomes 1.
    font.setPixelSize(std::max(1, int(std::round(size))));
    font.setWeight(weight);
    font.setStyleHint(QFont::SansSerif);
    // Outlines as designed, the same at every pixel ratio.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

}
