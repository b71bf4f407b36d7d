#pragma once

#include <QList>
#include <QVariantMap>

#include <optional>

namespace tessera {

// The system-wide hot keys of the desktop, one dictionary each in the keys of the Carbon table:
// "kHISymbolicHotKeyCode" (macOS key code), "kHISymbolicHotKeyModifiers" (Carbon mask) and
// "kHISymbolicHotKeyEnabled". Nothing when the table cannot be read.
class SymbolicHotKeys {
public:
    // Linux desktops keep no readable table of their own shortcuts in these terms, so the list
    // is empty: a chord taken on the X server reads as taken by another application.
    [[nodiscard]] static std::optional<QList<QVariantMap>> copy();
};

}
