/*
 * Turns the separate parts of a layer transform into a matrix and blends two transforms part by
 * part.
 */
#include "LayerTransform.h"

namespace tessera {

QTransform LayerTransform::matrix(const QSizeF& size) const
{
    if (isIdentity())
        return {};
    const QPointF centre(size.width() / 2.0, size.height() / 2.0);
    QTransform result;
    // Qt applies the last call to a point first: centre to origin, scale, rotate, move back. At
    // scale 2, a 100 by 50 view's corner (0, 0) lands on (-50, -25).
    result.translate(centre.x() + translation.x(), centre.y() + translation.y());
    result.rotateRadians(rotation);
    result.scale(scale, scale);
    result.translate(-centre.x(), -centre.y());
    return result;
}

LayerTransform LayerTransform::interpolate(const LayerTransform& from, const LayerTransform& to, double fraction)
{
    const auto mix = [fraction](double a, double b) { return a + (b - a) * fraction; };
    return {
        {mix(from.translation.x(), to.translation.x()), mix(from.translation.y(), to.translation.y())},
        mix(from.scale, to.scale),
        mix(from.rotation, to.rotation),
    };
}

}
