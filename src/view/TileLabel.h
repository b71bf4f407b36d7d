#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>

class QPainter;

namespace tessera {

// The name under a tile's icon, as one picture: white medium text, centred and cut at the tail
// when too long, over its own shadow (its outline blurred with sigma 1.75 points, black at 0.84,
// 0.6 points down). The text is plain text. A picture is made for one text, font size, width and
// pixel ratio; `update` keeps it while those stay. It covers only the text and its shadow.
class TileLabel {
public:
    static constexpr double kShadowSigma = 1.75;
    static constexpr double kShadowAlpha = 0.84;
    static constexpr double kShadowDrop = 0.6;

    // The text and its shadow, and where the picture's top left lies from the text box's.
    struct Picture {
        QImage image;
        QPointF offset;
    };

    // Makes the picture anew unless it was made for these values.
    void update(const QString& text, double fontSize, double width, double ratio);
    // Draws it for the text box at `box`.
    void draw(QPainter& painter, const QRectF& box) const;

    const Picture& picture() const { return m_picture; }

    // The picture for a text box of this size, at `ratio` pixels per point.
    static Picture render(const QString& text, double fontSize, const QSizeF& box, double ratio);

private:
    QString m_text;
    double m_fontSize = 0;
    double m_width = -1;
    double m_ratio = 0;
    Picture m_picture;
};

}
