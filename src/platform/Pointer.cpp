#include "Pointer.h"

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
        auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        auto* x11 = application ? application->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        xcb_connection_t* xcb = x11 ? x11->connection() : nullptr;
        if (!xcb || xcb_connection_has_error(xcb))
            return std::nullopt;
        // The button mask is the server's, whichever window is asked; the first root always exists.
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(xcb)).data;
        if (!screen)
            return std::nullopt;
        xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(xcb, xcb_query_pointer(xcb, screen->root), nullptr);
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
