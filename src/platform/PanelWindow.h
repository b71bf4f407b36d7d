#pragma once

#include <array>
#include <cstdint>
#include <optional>

class QWindow;

namespace tessera {

// What the window manager is told about the launcher's panel beyond what Qt says: it covers its
// screen whole, the desktop's panels included (the window manager's full screen, which Qt would
// otherwise also impose on the frame it is given), it shows on every workspace, and it has no
// entry in task bars and pagers. One for the panel's window; main thread only.
class PanelWindow {
public:
    // Marks the window; call it before each show, since a window manager drops these marks when
    // the window is withdrawn. Makes the native window when it has none; nothing without X.
    void prepare(QWindow& window);

private:
    // _NET_WM_DESKTOP, _NET_WM_STATE and the four states, asked of the server once.
    std::optional<std::array<uint32_t, 6>> m_atoms;
};

}
