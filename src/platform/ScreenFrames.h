#pragma once

#include <QList>
#include <QRect>

namespace tessera {

// The frames of every screen, for code that only needs to know where the screens lie (the hot
// corner). Main thread only.
class ScreenFrames {
public:
    virtual ~ScreenFrames() = default;

    // Global, in Qt's device-independent pixels with y downwards, the primary screen first.
    virtual QList<QRect> frames() const = 0;
};

}
