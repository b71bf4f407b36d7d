#pragma once

#include "platform/Screens.h"

#include <QGuiApplication>
#include <QList>
#include <QPoint>
#include <QRect>

#include <optional>

namespace tessera::test {

// Screens where the test puts them. Each frame stands for one screen; the offscreen platform has
// only one, so every entry of `screens()` is that one and the frames tell them apart.
class FakeScreens final : public Screens {
public:
    QList<QRect> rects{QRect(0, 0, 1280, 800)};
    std::optional<QPoint> pointerAt;
    std::optional<qsizetype> main;

    QList<QScreen*> screens() const override
    {
        QList<QScreen*> screens;
        for (qsizetype i = 0; i < rects.size(); ++i)
            screens.append(QGuiApplication::primaryScreen());
        return screens;
    }
    QList<QRect> frames() const override { return rects; }
    std::optional<QPoint> pointer() const override
    {
        ++asked;
        return pointerAt;
    }
    std::optional<qsizetype> mainScreen() const override
    {
        ++asked;
        return main;
    }
    // How often the pointer or the main screen was asked for, each a trip to the window system.
    mutable int asked = 0;
};

}
