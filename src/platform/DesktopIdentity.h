#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tessera {

// How the desktop knows Tessera: its desktop entry, and the class of its windows that docks and
// panels match against the entry's StartupWMClass to group a running Tessera with its icon.
namespace DesktopIdentity {

// The desktop entry's file name without ".desktop"; also the icon's name in the icon theme and
// the application id that Wayland compositors match.
inline constexpr char kDesktopFileName[] = "com.brenvale.tessera";
// The class part of every window's WM_CLASS, and the entry's StartupWMClass.
inline constexpr char kWindowClass[] = "Tessera";

// Names the application for the desktop. Call it before the first window exists: Qt fixes
// WM_CLASS when it makes that window, from the application name, which otherwise comes from
// argv[0] ("tessera" when started through the installed link).
void apply();

// The desktop entry that starts `executable`; nothing when the path cannot be written in one.
std::optional<QByteArray> entryText(const QString& executable);

}

}
