#pragma once

#include "model/Language.h"
#include "model/Shortcut.h"

#include <QList>
#include <QString>
#include <QUrl>

namespace tessera {

// The user's settings, stored in the library file. The record checks no range.
struct Preferences {
    Language language = Language::system;
    bool firstPage = false;
    bool showLabels = true;
    QString background = QStringLiteral("wallpaper"); // "wallpaper", "blue" or "gradient"
    double blur = 22.0;
    double shade = 0.26;
    double scale = 1.0;
    bool floatMotion = true;
    bool hotkey = true;
    Shortcut shortcut = Shortcut::standard();
    bool f4 = false;
    qint64 corner = 0; // 0 off, 1 top left, 2 top right, 3 bottom left, 4 bottom right
    qint64 pinch = 0;  // 0 off, else the number of fingers
    bool menuBar = false;
    qint64 screen = 0; // 0 under the pointer, 1 primary, 2 the focused window's; others act as 0
    QList<QUrl> customSources;

    bool operator==(const Preferences&) const = default;
};

}
