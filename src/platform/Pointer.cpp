#include "Pointer.h"

#include "platform/X11Display.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

namespace tessera {
namespace {

class X11Pointer final : public Pointer {
public:
    std::optional<State> state() const override
    {
        const std::optional<X11Display::Connection> display = X11Display::application();
        if (!display)
            return std::nullopt;
        // The button mask is the server's, whichever window is asked.
        xcb_query_pointer_reply_t* reply
            = xcb_query_pointer_reply(display->xcb, xcb_query_pointer(display->xcb, display->root), nullptr);
        if (!reply)
            return std::nullopt;
        // Buttons 4 to 7 are wheel steps on X, pressed and released at once: never held.
        Qt::MouseButtons buttons;
        buttons.setFlag(Qt::LeftButton, reply->mask & XCB_BUTTON_MASK_1);
        buttons.setFlag(Qt::MiddleButton, reply->mask & XCB_BUTTON_MASK_2);
        buttons.setFlag(Qt::RightButton, reply->mask & XCB_BUTTON_MASK_3);
        std::free(reply);
        // Qt's position is in the same device-independent pixels as its screens.
        return State{QCursor::pos(), buttons};
    }
};

}

Pointer& Pointer::system()
{
    // Stateless: it finds the connection anew at every call.
    static X11Pointer pointer;
    return pointer;
}

}
