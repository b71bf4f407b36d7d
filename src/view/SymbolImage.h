#pragma once

#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>

class QPainter;

namespace tessera {

// A named symbol at a point size and weight, drawn crisply at whatever pixel ratio it is painted
// at (the image for the last ratio is kept). Unknown names draw nothing.
class SymbolImage {
public:
    SymbolImage() = default;
    SymbolImage(QString name, double pointSize, QFont::Weight weight);

    const QString& name() const { return m_name; }
    // False for a name that has no symbol.
    bool exists() const;
    // The image's size in points; empty without a symbol.
    QSizeF size() const;
    // Centred in `box`, shrunk proportionally when it does not fit, at `opacity`.
    void paint(QPainter* painter, const QRectF& box, double opacity = 1.0) const;

private:
    QString m_name;
    double m_pointSize = 0;
    QFont::Weight m_weight = QFont::Normal;
    mutable QImage m_image;
};

}
