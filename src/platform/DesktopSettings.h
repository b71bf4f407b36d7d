#pragma once

namespace tessera {

// The desktop's own settings programs, for the pages the launcher cannot change itself.
namespace DesktopSettings {

// Starts the touchpad settings of the first desktop of GNOME, KDE Plasma and XFCE whose settings
// program is on PATH, detached; false when none is there or it does not start. Only PATH's
// absolute folders are searched, so the current folder never supplies the program.
bool openTrackpadSettings();

}

}
