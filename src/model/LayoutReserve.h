#pragma once

#include "model/Grid.h"

namespace tessera {

// The grid as it was before applications of it went missing, kept so that they regain their
// places when they return, until `expires` (seconds since 1970).
struct LayoutReserve {
    Grid grid;
    double expires = 0;

    static constexpr double kLifetime = 604800; // seven days

    bool operator==(const LayoutReserve&) const = default;
};

}
