#pragma once

#include "model/GridSize.h"
#include "model/Preferences.h"

#include <QRectF>
#include <QSizeF>

#include <optional>

namespace tessera {

// Where the launcher's chrome goes: search bar, gear, board, page dots, empty-state message,
// folder panel with its board, dots and title, and the toast, inside the usable part of the
// screen. Pure arithmetic; every constant, clamp and rounding is part of the look. A stage too
// small for its chrome gets sizes of 0, never negative ones.
struct StageLayout {
    // A screen in global coordinates, y downwards: its whole frame and the part that panels,
    // docks and menu bars leave free.
    struct Screen {
        QRectF frame;
        QRectF available;
    };

    struct Input {
        QSizeF bounds;
        // None when the stage has no screen (or its screen is gone): the bounds are the area.
        std::optional<Screen> screen;
        bool rightToLeft = false;
        qsizetype pages = 1;
        qsizetype folderPages = 1;
        GridSize size;
        // For the main board's metrics (labels and icon scale).
        Preferences settings;
        // The notice label's width as sized to its text.
        double noticeWidth = 0;
    };

    // The usable area, in stage coordinates.
    QRectF area;
    QRectF search;
    QRectF settingsGlass;
    QRectF board;
    QRectF dots;
    QRectF message;
    QRectF folderGlass;
    double folderRadius = 0;
    // Inside the folder glass.
    QRectF contents;
    QRectF folderDots;
    QRectF folderTitle;
    QRectF toast;
    // Inside the toast.
    QRectF noticeLabel;

    static StageLayout arrange(const Input& input);
    // The usable area alone.
    static QRectF usableArea(const QSizeF& bounds, const std::optional<Screen>& screen);

    bool operator==(const StageLayout&) const = default;
};

}
