#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

class QKeyEvent;

namespace tessera {

// One key-down as the shortcut recorder sees it, in macOS terms.
struct KeyPress {
    // macOS event modifier flags: control 0x40000, option 0x80000, shift 0x20000, command 0x100000.
    quint32 modifierFlags = 0;
    // macOS virtual key code of the key's position.
    quint16 keyCode = 0;
    // What the key types when control, option and command are ignored; shift is kept, as macOS
    // keeps it. Missing for keys that type nothing.
    std::optional<QString> charactersIgnoringModifiers;

    bool operator==(const KeyPress&) const = default;

    // The key press of a Qt key event, or nothing for a key that has no macOS key code.
    // The key code comes from the event's native scan code (an X11 / xkb keycode) through
    // KeyTable; events without one (synthesized, offscreen) map their Qt key on a US layout.
    [[nodiscard]] static std::optional<KeyPress> from(const QKeyEvent& event);
};

}
