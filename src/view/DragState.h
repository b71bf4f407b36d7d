#pragma once

#include "model/Grid.h"
#include "model/Landing.h"
#include "model/Tile.h"
#include "platform/Clock.h"

#include <QList>
#include <QPointF>
#include <QString>

#include <optional>

namespace tessera {

// One tile drag, from its start until its drop is finished. Every proposal is computed from the
// grid as it was when the drag began, so nothing is written before the drop.
struct DragState {
    Tile tile;
    Grid original;
    int startingPage = 0;
    std::optional<QString> startingFolder;
    int startingFolderPage = 0;
    // A search was shown when the drag began: the drag can only leave the launcher.
    bool searchOnly = false;
    // The one pending spring-loading timer and its key; the key is empty while none is pending.
    Clock::Timer timer;
    QString timerKey;
    std::optional<Landing> landing;
    std::optional<Grid> result;
    bool completed = false;
    // The active board's current page as the preview shows it; none for the board's own order.
    std::optional<QList<Tile>> preview;
    QPointF lastPosition{-500, -500};
};

}
