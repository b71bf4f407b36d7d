#include "PanelWindow.h"

#include "platform/X11Display.h"

#include <QWindow>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

namespace tessera::PanelWindow {

void prepare(QWindow& window)
{
    const std::optional<X11Display::Connection> display = X11Display::application();
    if (!display)
        return;
    xcb_connection_t* xcb = display->xcb;
    const auto id = static_cast<xcb_window_t>(window.winId());

    // "All desktops", read by the window manager when it maps the window.
    const uint32_t everyDesktop = 0xFFFFFFFF;
    xcb_change_property(xcb, XCB_PROP_MODE_REPLACE, id, X11Display::atom(xcb, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32,
                        1, &everyDesktop);

    // Qt adds its own states (above) to these when it maps the window, keeping whatever it finds
    // there. The window manager makes the window cover the screen that holds its frame.
    const xcb_atom_t stateAtom = X11Display::atom(xcb, "_NET_WM_STATE");
    std::vector<xcb_atom_t> states;
    xcb_get_property_reply_t* reply
        = xcb_get_property_reply(xcb, xcb_get_property(xcb, 0, id, stateAtom, XCB_ATOM_ATOM, 0, 64), nullptr);
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        states.assign(atoms, atoms + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    constexpr std::array<const char*, 4> kMarks = {"_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_SKIP_TASKBAR",
                                                   "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_STICKY"};
    for (const char* name : kMarks) {
        const xcb_atom_t mark = X11Display::atom(xcb, name);
        if (mark != XCB_ATOM_NONE && std::find(states.begin(), states.end(), mark) == states.end())
            states.push_back(mark);
    }
    xcb_change_property(xcb, XCB_PROP_MODE_REPLACE, id, stateAtom, XCB_ATOM_ATOM, 32, uint32_t(states.size()),
                        states.data());
    xcb_flush(xcb);
}

}
