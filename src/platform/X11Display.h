#pragma once

#include <QByteArrayView>

#include <xcb/xcb.h>

#include <optional>

namespace tessera {

// The X server connection that Qt's xcb platform holds, for the few things Qt does not say
// (the pointer's buttons, the active window, hot keys, start-up notices). Main thread only.
namespace X11Display {

struct Connection {
    xcb_connection_t* xcb = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE; // of the screen that DISPLAY names
};

// Nothing without a QGuiApplication on the xcb platform, or when its connection has failed.
[[nodiscard]] std::optional<Connection> application();

// The atom of this name, made when missing; XCB_ATOM_NONE when the server does not answer.
xcb_atom_t atom(xcb_connection_t* xcb, QByteArrayView name);

}

}
