#pragma once

#include "shell/PinchEvent.h"

#include <QtGlobal>

#include <functional>

namespace tessera {

// The trackpad pinch: follows the contact frames of a multitouch trackpad and reports pinches.
// No touch device is read yet, so no pinch can be started.
class Trackpad {
public:
    using Callback = std::function<void(const PinchEvent&)>;

    // Starts reporting pinches made with `fingers` fingers to `callback`; false when no trackpad
    // could be started for it.
    [[nodiscard]] bool start(qint64 fingers, Callback callback);
    void stop();
};

}
