#pragma once

#include <QFont>
#include <QImage>
#include <QStringView>

namespace tessera {

// The symbol images the launcher uses, drawn in white on a transparent square so that callers
// can tint them by opacity. Known names: "gearshape", "xmark.circle.fill", "magnifyingglass".
class Symbols {
public:
    // The symbol at `pointSize` (one point is one device-independent pixel) and `weight`, rendered
    // for `pixelRatio` device pixels per point; a null image for an unknown name or a size of 0.
    static QImage image(QStringView name, qreal pointSize, QFont::Weight weight, qreal pixelRatio);

    // Whether a symbol of that name exists.
    static bool contains(QStringView name);

    // The side of the square image, in points, for a point size.
    static qreal side(qreal pointSize);
};

}
