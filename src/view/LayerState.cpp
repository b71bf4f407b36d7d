/*
 * Reads and writes one animatable property chosen at run time, so that animation code can handle a
 * point, a number and a transform through one variant type.
 */
#include "LayerState.h"

namespace tessera {

LayerValue LayerState::get(LayerProperty property) const
{
    switch (property) {
    case LayerProperty::position:
        return position;
    case LayerProperty::opacity:
        return opacity;
    case LayerProperty::transform:
        return transform;
    }
    // Reached only by a value outside the enumeration; each named property returns above.
    return opacity;
}

void LayerState::set(LayerProperty property, const LayerValue& value)
{
    switch (property) {
    case LayerProperty::position:
        // `get_if` yields null on a type mismatch, which leaves the field unchanged instead of
        // throwing.
        if (const auto* point = std::get_if<QPointF>(&value))
            position = *point;
        break;
    case LayerProperty::opacity:
        if (const auto* number = std::get_if<double>(&value))
            opacity = *number;
        break;
    case LayerProperty::transform:
        if (const auto* matrix = std::get_if<LayerTransform>(&value))
            transform = *matrix;
        break;
    }
}

}
