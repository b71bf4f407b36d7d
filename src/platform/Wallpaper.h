#pragma once

#include <QPointer>
#include <QScreen>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessera {

// The desktop picture of a screen, as the desktop's own settings name it: GSettings for GNOME and
// the desktops built like it (the dark variant when the desktop prefers dark), Plasma's desktop
// configuration per screen (a wallpaper package folder gives the image that suits the screen),
// XFCE's desktop settings by output name. Only settings are read here; the picture file itself
// is not opened.
class Wallpaper {
public:
    // What the providers need of a screen.
    struct Screen {
        QString name;  // the output's name, such as "HDMI-1"
        int index = 0; // its place among the screens, the primary first
        QSize pixels;  // its size in device pixels

        bool operator==(const Screen&) const = default;
    };

    // Which desktop runs and where its settings live.
    struct Environment {
        QStringList desktops; // the names of XDG_CURRENT_DESKTOP, such as "ubuntu", "GNOME"
        QString configFolder; // XDG_CONFIG_HOME, or ~/.config
        // Empty: the system's compiled GSettings schemas and settings backend. Otherwise a folder
        // with gschemas.compiled and a keyfile that holds the values.
        QString schemaFolder;
        QString keyfile;

        // The running session's.
        static Environment current();
    };

    // The local path of the screen's desktop picture; nothing when the desktop names none or
    // cannot be read. A null screen stands for the primary one.
    [[nodiscard]] static std::optional<QString> desktopPicture(const QPointer<QScreen>& screen);
    [[nodiscard]] static std::optional<QString> desktopPicture(const Screen& screen, const Environment& environment);

    static Screen describe(const QPointer<QScreen>& screen);
};

}
