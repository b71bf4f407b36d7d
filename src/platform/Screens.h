#pragma once

#include "platform/ScreenFrames.h"

#include <QList>
#include <QPoint>
#include <QRect>

#include <optional>

class QScreen;

namespace tessera {

// The screens as the launcher chooses among them: the list with the primary screen first, where
// the pointer is, and the main screen, the one the user works on. Main thread only; tests put a
// fake in its place.
class Screens : public ScreenFrames {
public:
    // The primary screen first, then the others in the window system's order.
    virtual QList<QScreen*> screens() const = 0;

    // The frames of `screens()`, in the same order (global device-independent pixels, y down).
    QList<QRect> frames() const override;

    // Global, in the frames' pixels; nothing when the window system does not tell.
    [[nodiscard]] virtual std::optional<QPoint> pointer() const = 0;

    // The index in `screens()` of the screen the user works on: the one that holds most of the
    // window the window manager names active (_NET_ACTIVE_WINDOW), else the one of our focus
    // window; nothing when neither is known.
    [[nodiscard]] virtual std::optional<qsizetype> mainScreen() const = 0;

    // The screens of the running application, asked anew at every call.
    static Screens& system();

    // The index of the frame that shares the largest area with `window` (the first on a tie);
    // nothing when it meets none.
    [[nodiscard]] static std::optional<qsizetype> mostOf(const QRect& window, const QList<QRect>& frames);
};

}
