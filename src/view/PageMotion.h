#pragma once

namespace tessera {

// Paging by a finger or the pointer across pages, and the wheel's running sum. Times are seconds.
struct PageMotion {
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
};

}
