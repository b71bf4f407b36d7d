#pragma once

#include "platform/ScrollSample.h"

namespace tessera {

// Paging by a finger or the pointer across pages, and the wheel's running sum. Times are seconds
// on the program's clock.
struct PageMotion {
    // How a page drag ends: let go, or called off (which never turns).
    enum class End { released, cancelled };

    bool active = false;
    // Points since the drag began, within −width … +width; negative pulls towards the next page.
    double amount = 0;
    // Smoothed, in points per second.
    double speed = 0;
    double time = 0;
    double wheelTime = 0;
    double wheelSum = 0;
    double wheelTurn = 0;
    // Goes up with every sample, finish and reset, so that pending paging work sees it is stale.
    int token = 0;

    // Ends a drag without turning; the wheel's fields stay.
    void reset()
    {
        active = false;
        amount = 0;
        speed = 0;
        ++token;
    }

    // Adds one horizontal sample of a drag, starting the drag when none is active.
    void add(double delta, double timestamp, double width);
    // Ends the drag: +1 turns to the next page, −1 to the previous one, 0 stays.
    [[nodiscard]] int finish(double width, double timestamp, End end);
    // Adds one wheel step: +1, −1 or 0 as for `finish`. Precise steps need a larger sum.
    [[nodiscard]] int wheel(double delta, ScrollSample::Kind kind, double timestamp);
};

}
