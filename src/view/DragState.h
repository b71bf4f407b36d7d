#pragma once

#include "model/Grid.h"
#include "model/Landing.h"
#include "model/Tile.h"
#include "platform/Clock.h"

#include <QList>
#include <QPointF>
#include <QString>

#include <functional>
#include <optional>

namespace tessera {

class Stage;

// One tile drag, from its start until its drop is finished. Every proposal is computed from the
// grid as it was when the drag began, so nothing is written before the drop.
struct DragState {
    // What a dragged tile carries besides the file URL of an application's first copy: its id.
    static const QString& type();

    // Spring-loading waits: to leave an open folder, to open a folder, to turn at an edge, and
    // the pause after a turn.
    static constexpr double kLeaveFolder = 0.17;
    static constexpr double kOpenFolder = 0.75;
    static constexpr double kTurnPage = 0.48;
    static constexpr double kCooldown = 0.42;

    // Takes the layout, the pages, the open folder and the search from the stage as they are now.
    DragState(const Tile& tile, const Stage& stage);

    // Runs `work` once after `after` seconds under `key`, replacing the pending timer unless that
    // has the same key, which keeps running. An empty key without work cancels the pending timer.
    void schedule(const QString& key, double after, std::function<void()> work);
    void cancelTimer() { schedule(QString(), 0, nullptr); }

    Tile tile;
    Grid original;
    int startingPage = 0;
    std::optional<QString> startingFolder;
    int startingFolderPage = 0;
    // A search was shown when the drag began: the drag can only leave the launcher.
    bool searchOnly = false;
    // The one pending spring-loading timer and its key; the key is empty while none is pending.
    // The timer belongs to the state, so it never fires after the drag is gone.
    Clock::Timer timer;
    QString timerKey;
    std::optional<Landing> landing;
    std::optional<Grid> result;
    bool completed = false;
    // The active board's current page as the preview shows it; none for the board's own order.
    std::optional<QList<Tile>> preview;
    QPointF lastPosition{-500, -500};

private:
    Clock& m_clock;
};

}
