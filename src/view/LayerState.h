#pragma once

#include "view/LayerTransform.h"

#include <QPointF>

#include <variant>

namespace tessera {

// The properties of a view that animate.
enum class LayerProperty { position, opacity, transform };

// A value of one of them: a frame origin, an opacity or a transform.
using LayerValue = std::variant<QPointF, double, LayerTransform>;

// The animatable state of a view: what code sets (the model) or what is on screen (the presentation).
struct LayerState {
    QPointF position;
    double opacity = 1.0;
    LayerTransform transform;

    LayerValue get(LayerProperty property) const;
    // Takes `value` for `property`; a value of another property's type is ignored.
    void set(LayerProperty property, const LayerValue& value);

    bool operator==(const LayerState&) const = default;
};

}
