#pragma once

#include <QtGlobal>

namespace tessera {

// What one progress notice of a download asks for, from the bytes received so far and the
// total the server announced (zero or less when it announced none).
struct UpdateProgress {
    enum class Action { none, report, cancel };

    Action action = Action::none;
    double fraction = 0;

    // Cancels once either count passes the image limit; reports a fraction only with a known total.
    static UpdateProgress of(qint64 received, qint64 total);

    bool operator==(const UpdateProgress&) const = default;
};

}
