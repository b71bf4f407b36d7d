#pragma once

#include <QPoint>
#include <Qt>

#include <optional>

namespace tessera {

// Where the pointer is and which mouse buttons are held, anywhere on the screen (Qt's own events
// know the buttons only over its windows). Main thread only.
class Pointer {
public:
    struct State {
        // Global, in Qt's device-independent pixels, y downwards.
        QPoint position;
        Qt::MouseButtons buttons;

        bool operator==(const State&) const = default;
    };

    virtual ~Pointer() = default;

    // Nothing without a window system that tells where the pointer is.
    [[nodiscard]] virtual std::optional<State> state() const = 0;

    // The pointer of the X server that the application's xcb platform talks to; without one
    // (Wayland, offscreen) it never has a state.
    static Pointer& system();
};

}
