#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace tessera {

struct KeyPress;

// A global hot key: the virtual key code, the modifier mask as stored, and the text shown for it.
struct Shortcut {
    uint32_t key = 0;
    uint32_t flags = 0;
    QString display;

    // Control-Option-Space.
    static Shortcut standard() { return {49, 6144, QStringLiteral("⌃⌥ Space")}; }
    // Control-Option-L, taken when the standard one cannot be registered on a fresh library.
    static Shortcut fallback() { return {37, 6144, QStringLiteral("⌃⌥L")}; }

    // The shortcut a key press makes, or nothing when it cannot serve as a global shortcut.
    [[nodiscard]] static std::optional<Shortcut> from(const KeyPress& press);

    bool operator==(const Shortcut&) const = default;
};

}
