/*
 * Borrows the X connection that Qt holds, pairs it with a root window and makes atoms on request.
 * The steps from application object to connection may each give null, and all of those cases end
 * in one test. The connection stays Qt's, so callers must not close it.
 */
#include "X11Display.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdlib>

namespace tessera::X11Display {

std::optional<Connection> application()
{
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = gui ? gui->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* xcb = x11 ? x11->connection() : nullptr;
    if (!xcb || xcb_connection_has_error(xcb))
        return std::nullopt;

    int screenNumber = 0;
    char* host = nullptr;
    int display = 0;
    // A DISPLAY of ":0.1" gives screen 1; one that cannot be parsed gives screen 0.
    if (!xcb_parse_display(nullptr, &host, &display, &screenNumber))
        screenNumber = 0;
    std::free(host);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(xcb));
    // The first screen stands when the number lies past the last one.
    const xcb_screen_t* screen = screens.data;
    for (int i = 0; screens.rem > 0; xcb_screen_next(&screens), ++i) {
        if (i == screenNumber) {
            screen = screens.data;
            break;
        }
    }
    if (!screen)
        return std::nullopt;
    return Connection{xcb, screen->root};
}

xcb_atom_t atom(xcb_connection_t* xcb, QByteArrayView name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        xcb, xcb_intern_atom(xcb, 0, static_cast<uint16_t>(name.size()), name.data()), nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

}
