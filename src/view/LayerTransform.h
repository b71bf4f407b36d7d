#pragma once

#include <QPointF>
#include <QSizeF>
#include <QTransform>

namespace tessera {

// The transform of a view's layer: a scale and a rotation about the view's centre, then a
// translation. Animations interpolate each part on its own.
struct LayerTransform {
    QPointF translation;
    double scale = 1.0;
    double rotation = 0.0; // radians, clockwise on screen

    static LayerTransform identity() { return {}; }
    static LayerTransform scaled(double factor) { return {{}, factor, 0.0}; }
    static LayerTransform rotated(double radians) { return {{}, 1.0, radians}; }

    bool isIdentity() const { return translation.isNull() && scale == 1.0 && rotation == 0.0; }
    // The matrix for a view of this size, in the view's own coordinates (origin top left).
    QTransform matrix(const QSizeF& size) const;
    // Each of the three parts on its own: `fraction` 0 gives `from`, 1 gives `to`.
    static LayerTransform interpolate(const LayerTransform& from, const LayerTransform& to, double fraction);

    bool operator==(const LayerTransform&) const = default;
};

}
