#pragma once

#include <QtGlobal>

namespace tessera {

// The launch history of one application.
struct Activity {
    double last = 0; // seconds since 1970, fraction kept
    qint64 count = 0;

    bool operator==(const Activity&) const = default;
};

}
