#pragma once

#include <QStringList>

#include <optional>

namespace tessera {

// What the desktop tells about the user's preferences.
class System {
public:
    // The user's preferred interface languages, most preferred first, read anew at every call
    // so that a change takes effect at the next text.
    static QStringList preferredLanguages();

    // Tests state the system's languages instead of reading the desktop's; nullopt restores it.
    static void overridePreferredLanguages(std::optional<QStringList> languages);

    // The desktop asks for less motion: GNOME's "enable-animations" is off, or KDE's
    // "AnimationDurationFactor" is 0. Read anew at every call, and cheap enough to ask before
    // each animation.
    static bool reduceMotion();

    // Tests state the reduce-motion setting instead of reading the desktop's; nullopt restores it.
    static void overrideReduceMotion(std::optional<bool> reduce);

    // The icon theme the desktop's settings name: GNOME's "icon-theme" or KDE's [Icons] Theme in
    // kdeglobals (KDE's first in a KDE session), else "hicolor". Read anew at every call.
    static QString iconThemeName();
};

}
