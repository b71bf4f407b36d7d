#pragma once

#include <QImage>
#include <QRectF>
#include <QString>

namespace tessera {

// The name under a tile's icon, as one picture: white medium text, centred and cut at the tail
// when too long, over its own shadow (its outline blurred with sigma 1.75 points, black at 0.84,
// 0.6 points down). The text is plain text. A picture is made for one text, font size, width and
// pixel ratio; `update` keeps it while those stay.
class TileLabel {
public:
    static constexpr double kShadowSigma = 1.75;
    static constexpr double kShadowAlpha = 0.84;
    static constexpr double kShadowDrop = 0.6;

    // Makes the picture anew unless it was made for these values.
    void update(const QString& text, double fontSize, double width, double ratio);
    // Draws it with the text's box at `box` (the picture's margin for the shadow lies around it).
    void draw(QPainter& painter, const QRectF& box) const;

    const QImage& picture() const { return m_picture; }
    // How far the picture reaches beyond the text's box on every side, in points.
    static double margin();

    // The text, its shadow and the margin, at `ratio` pixels per point, for a box of this size.
    static QImage render(const QString& text, double fontSize, const QSizeF& box, double ratio);

private:
    QString m_text;
    double m_fontSize = 0;
    double m_width = -1;
    double m_ratio = 0;
    QImage m_picture;
};

}
