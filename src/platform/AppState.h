#pragma once

#include <QByteArrayView>
#include <QMetaObject>

#include <functional>
#include <optional>

class QObject;
class QWidget;
class QWindow;

namespace tessera {

// The application as a whole, as the desktop sees it: whether it is active, hiding and showing
// its windows together, activating it, and its modal window. Main thread only; tests put a fake
// in its place.
class AppState {
public:
    virtual ~AppState() = default;

    // One of our windows has the keyboard focus.
    virtual bool isActive() const = 0;

    // `hide()` hid windows that `unhide()` has not shown again yet.
    virtual bool isHidden() const = 0;
    // Hides every visible top-level window, so that the window manager gives the focus back to
    // the window the user had before.
    virtual void hide() = 0;
    // Shows the windows `hide()` hid, without making any of them active.
    virtual void unhide() = 0;

    // Makes our front window the active one: the modal window, else the focus window, else the
    // top-level window shown last.
    virtual void activate() = 0;
    // Asks the window manager to make `window` active for the user's action at `userTime`, an X
    // server time (of the hot-key press, or from a start-up id), so that its focus-stealing rules
    // let it; without a time, as Qt asks.
    virtual void activateWindow(QWindow& window, std::optional<quint32> userTime) = 0;
    // Tells the desktop that the start it announced with `startupId` has shown `window`, so that
    // its busy pointer ends; for a start that was handed over to us. Nothing without X.
    virtual void finishStartup(QWindow& window, QByteArrayView startupId) = 0;

    virtual bool hasModalWindow() const = 0;

    // Calls `action` each time the application becomes active, until `context` is destroyed.
    virtual QMetaObject::Connection onActivated(QObject& context, std::function<void()> action) = 0;

    // The running application, asked anew at every call.
    static AppState& system();

    // Shows a widget's window without making it the active one.
    static void showWithoutActivating(QWidget& widget);

    // The X server time that ends a start-up id ("..._TIME<time>"); nothing when it has none.
    [[nodiscard]] static std::optional<quint32> startupTime(QByteArrayView startupId);
};

}
