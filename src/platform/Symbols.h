#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QString>
#include <QStringView>

namespace tessera {

// The one place that turns a symbol name ("gearshape", "folder") into a picture, for the
// launcher, its menus and its windows alike. One table names, for each symbol, the icon of the
// freedesktop naming rules that means the same; the desktop's icon theme draws it when it has
// that icon, else our own glyph draws it where there is one, else there is no picture.
// Pictures are masks: white on a transparent square, for the caller to tint.
namespace Symbols {

// The icon name of the desktop's theme for a symbol; empty when the table has none.
QString themeName(QStringView name);

// Whether the symbol has a picture now: from the theme, or a glyph of our own.
bool contains(QStringView name);

// The side of the square picture, in points, for a point size.
qreal side(qreal pointSize);

// The symbol at `pointSize` (one point is one device-independent pixel) and `weight` (our
// glyphs follow it; a theme's icons have their own), rendered for `pixelRatio` device pixels
// per point, in white; a null image for a name without a picture or an empty size.
QImage image(QStringView name, qreal pointSize, QFont::Weight weight, qreal pixelRatio);

// The same picture in `color` (its alpha included).
QImage tinted(QStringView name, qreal pointSize, QFont::Weight weight, qreal pixelRatio, const QColor& color);

// The symbol as an icon for menus and buttons, in the palette's text colour for each mode (the
// highlighted text's when active or selected), drawn at `pointSize` or smaller where the style
// asks for a smaller icon; a null icon for a name without a picture.
QIcon icon(QStringView name, qreal pointSize, QFont::Weight weight);

}

}
