#include "PanelWindow.h"

#include "platform/X11Display.h"

#include <QWindow>

#include <cstdlib>
#include <string>

namespace tessera {

void PanelWindow::prepare(QWindow& window)
{
    const std::optional<X11Display::Connection> display = X11Display::application();
    if (!display)
        return;
    xcb_connection_t* xcb = display->xcb;
    const auto id = static_cast<xcb_window_t>(window.winId());
    if (!m_atoms) {
        // One round trip for all of them.
        constexpr std::array<const char*, 6> kNames = {
            "_NET_WM_DESKTOP",          "_NET_WM_STATE",           "_NET_WM_STATE_FULLSCREEN",
            "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_STICKY",
        };
        std::array<xcb_intern_atom_cookie_t, 6> cookies{};
        for (size_t i = 0; i < kNames.size(); ++i)
            cookies[i] = xcb_intern_atom(xcb, 0, uint16_t(std::char_traits<char>::length(kNames[i])), kNames[i]);
        std::array<uint32_t, 6> atoms{};
        bool known = true;
        for (size_t i = 0; i < kNames.size(); ++i) {
            xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(xcb, cookies[i], nullptr);
            atoms[i] = reply ? reply->atom : uint32_t(XCB_ATOM_NONE);
            known = known && atoms[i] != XCB_ATOM_NONE;
            std::free(reply);
        }
        if (!known)
            return;
        m_atoms = atoms;
    }
    const std::array<uint32_t, 6>& atoms = *m_atoms;

    // "All desktops", read by the window manager when it maps the window.
    const uint32_t everyDesktop = 0xFFFFFFFF;
    xcb_change_property(xcb, XCB_PROP_MODE_REPLACE, id, atoms[0], XCB_ATOM_CARDINAL, 32, 1, &everyDesktop);
    // A withdrawn window holds no states the window manager keeps; Qt adds its own (above) to
    // these when it maps the window. The window manager makes the window cover the screen that
    // holds its frame.
    xcb_change_property(xcb, XCB_PROP_MODE_REPLACE, id, atoms[1], XCB_ATOM_ATOM, 32, 4, &atoms[2]);
    xcb_flush(xcb);
}

}
