#pragma once

#include "platform/Clock.h"

#include <QPointF>
#include <QPointer>

namespace tessera {

class TileView;

// One left-button press on the stage, from mouse-down until mouse-up, a tile drag or a menu.
// Shared, so that its hold timer can hold it weakly and tell whether it is still the stage's.
struct Press {
    // Where it began, in stage coordinates.
    QPointF point;
    // The tile view under the point at mouse-down; none on empty space, or once a reload
    // dropped the view.
    QPointer<TileView> tile;
    // It began on a tile, whether or not its view is still there.
    bool onTile = false;
    // The hold timer fired and editing mode began.
    bool held = false;
    Clock::Timer hold;
    // It became a page drag on empty space.
    bool paging = false;
    // The last pointer position used for page dragging.
    QPointF previous;
};

}
