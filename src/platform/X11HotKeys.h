#pragma once

#include "platform/HotKeys.h"

#include <memory>

namespace tessera {

// Hot keys as key grabs on the root window of the X server that the application's xcb platform
// talks to. A registration grabs the key of each position the key table gives the macOS key code,
// with the modifiers the server maps Alt and Super to, and every Caps Lock and Num Lock variant.
// Another client's grab of the same chord makes kEventHotKeyExistsErr. Without an X connection
// (Wayland, offscreen) every call fails with kEventInternalErr.
//
// A held chord is reported once: the server's autorepeat is made detectable, and a press with
// no release since the last press is dropped. After a keyboard mapping change, registrations whose
// keys or modifiers moved are grabbed again.
class X11HotKeys final : public HotKeys {
public:
    X11HotKeys();
    ~X11HotKeys() override;

    X11HotKeys(const X11HotKeys&) = delete;
    X11HotKeys& operator=(const X11HotKeys&) = delete;

    Status installEventHandler(Handler handler, std::optional<HandlerRef>& ref) override;
    Status removeEventHandler(HandlerRef ref) override;
    Status registerEventHotKey(quint32 keyCode, quint32 modifiers, HotKeyID id, std::optional<HotKeyRef>& ref) override;
    Status unregisterEventHotKey(HotKeyRef ref) override;

private:
    class Connection;
    std::unique_ptr<Connection> m_connection;
};

}
