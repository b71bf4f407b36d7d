#include "AppState.h"

#include "platform/X11Display.h"

#include <QApplication>
#include <QByteArray>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <cstring>

namespace tessera {
namespace {

// Marks the windows `hide()` hid, on the windows themselves, so that nothing else keeps a list.
constexpr char kHiddenWithApplication[] = "tessera_hiddenWithApplication";
// The window property through which Qt's xcb platform shows a window without activating it
// (QWidget's WA_ShowWithoutActivating sets the same).
constexpr char kShowWithoutActivating[] = "_q_showWithoutActivating";

// Top-level windows that are not a widget's: the widgets' own are hidden and shown as widgets,
// so that the widgets' visibility stays true to what is on screen.
QList<QWindow*> bareWindows()
{
    QList<QWindow*> windows;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (!window->inherits("QWidgetWindow"))
            windows.append(window);
    }
    return windows;
}

QList<QWidget*> topLevelWidgets()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) ? QApplication::topLevelWidgets() : QList<QWidget*>();
}

bool isMarked(const QObject& object)
{
    return object.property(kHiddenWithApplication).toBool();
}

void setMarked(QObject& object, bool marked)
{
    object.setProperty(kHiddenWithApplication, marked ? QVariant(true) : QVariant());
}

// The window in X that holds a window's user time: Qt keeps it on a helper window when the
// window manager reads it there.
xcb_window_t userTimeWindow(xcb_connection_t* xcb, xcb_window_t window)
{
    const xcb_atom_t name = X11Display::atom(xcb, "_NET_WM_USER_TIME_WINDOW");
    xcb_get_property_reply_t* reply
        = xcb_get_property_reply(xcb, xcb_get_property(xcb, 0, window, name, XCB_ATOM_WINDOW, 0, 1), nullptr);
    xcb_window_t holder = window;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 4)
        holder = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
    std::free(reply);
    return holder;
}

// A value of a start-up message, quoted when it holds a space, a quote or a backslash.
QByteArray startupValue(QByteArrayView value)
{
    if (!value.contains(' ') && !value.contains('"') && !value.contains('\\'))
        return value.toByteArray();
    QByteArray quoted = "\"";
    for (const char c : value) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

class ApplicationState final : public AppState {
public:
    bool isActive() const override { return QGuiApplication::applicationState() == Qt::ApplicationActive; }

    bool isHidden() const override
    {
        for (const QWidget* widget : topLevelWidgets()) {
            if (isMarked(*widget))
                return true;
        }
        for (const QWindow* window : bareWindows()) {
            if (isMarked(*window))
                return true;
        }
        return false;
    }

    void hide() override
    {
        for (QWidget* widget : topLevelWidgets()) {
            if (widget->isVisible() && widget->windowType() != Qt::Popup && widget->windowType() != Qt::ToolTip) {
                setMarked(*widget, true);
                widget->hide();
            }
        }
        for (QWindow* window : bareWindows()) {
            if (window->isVisible()) {
                setMarked(*window, true);
                window->hide();
            }
        }
    }

    void unhide() override
    {
        for (QWidget* widget : topLevelWidgets()) {
            if (!isMarked(*widget))
                continue;
            setMarked(*widget, false);
            AppState::showWithoutActivating(*widget);
        }
        for (QWindow* window : bareWindows()) {
            if (!isMarked(*window))
                continue;
            setMarked(*window, false);
            const QVariant quiet = window->property(kShowWithoutActivating);
            window->setProperty(kShowWithoutActivating, true);
            window->show();
            window->setProperty(kShowWithoutActivating, quiet);
        }
    }

    void activate() override
    {
        QWindow* target = QGuiApplication::modalWindow();
        if (!target)
            target = QGuiApplication::focusWindow();
        if (!target) {
            for (QWindow* window : QGuiApplication::topLevelWindows()) {
                if (window->isVisible() && window->type() != Qt::Popup && window->type() != Qt::ToolTip)
                    target = window;
            }
        }
        if (target)
            target->requestActivate();
    }

    void activateWindow(QWindow& window, std::optional<quint32> userTime) override
    {
        const std::optional<X11Display::Connection> display = X11Display::application();
        if (!display || !userTime) {
            window.requestActivate();
            return;
        }
        xcb_connection_t* xcb = display->xcb;
        const xcb_window_t id = static_cast<xcb_window_t>(window.winId());
        // The window's own user time, which the window manager compares with the active
        // window's, and the request, which carries the same time.
        const uint32_t time = *userTime;
        xcb_change_property(xcb, XCB_PROP_MODE_REPLACE, userTimeWindow(xcb, id),
                            X11Display::atom(xcb, "_NET_WM_USER_TIME"), XCB_ATOM_CARDINAL, 32, 1, &time);
        xcb_client_message_event_t event;
        std::memset(&event, 0, sizeof event);
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = id;
        event.type = X11Display::atom(xcb, "_NET_ACTIVE_WINDOW");
        event.data.data32[0] = 1; // from an application
        event.data.data32[1] = time;
        const QWindow* focus = QGuiApplication::focusWindow();
        event.data.data32[2] = focus ? static_cast<uint32_t>(focus->winId()) : uint32_t(XCB_WINDOW_NONE);
        xcb_send_event(xcb, 0, display->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(xcb);
    }

    void finishStartup(QWindow& window, QByteArrayView startupId) override
    {
        const std::optional<X11Display::Connection> display = X11Display::application();
        if (!display || startupId.isEmpty())
            return;
        xcb_connection_t* xcb = display->xcb;
        // The message goes out in pieces of 20 bytes, the first of one type and the rest of
        // another; its closing NUL ends it.
        const QByteArray message = "remove: ID=" + startupValue(startupId) + '\0';
        const xcb_atom_t begin = X11Display::atom(xcb, "_NET_STARTUP_INFO_BEGIN");
        const xcb_atom_t more = X11Display::atom(xcb, "_NET_STARTUP_INFO");
        for (qsizetype offset = 0; offset < message.size(); offset += 20) {
            xcb_client_message_event_t event;
            std::memset(&event, 0, sizeof event);
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 8;
            event.window = static_cast<xcb_window_t>(window.winId());
            event.type = offset == 0 ? begin : more;
            std::memcpy(event.data.data8, message.constData() + offset, std::min<qsizetype>(20, message.size() - offset));
            xcb_send_event(xcb, 0, display->root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&event));
        }
        xcb_flush(xcb);
    }

    bool hasModalWindow() const override { return QGuiApplication::modalWindow() != nullptr; }

    QMetaObject::Connection onActivated(QObject& context, std::function<void()> action) override
    {
        auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        if (!application)
            return {};
        return QObject::connect(application, &QGuiApplication::applicationStateChanged, &context,
                                [action = std::move(action)](Qt::ApplicationState state) {
                                    if (state == Qt::ApplicationActive)
                                        action();
                                });
    }
};

}

AppState& AppState::system()
{
    // Stateless: what `hide()` hid is marked on the windows themselves.
    static ApplicationState state;
    return state;
}

void AppState::showWithoutActivating(QWidget& widget)
{
    // The widget passes its attribute on to its window only when it makes the window, so a
    // window made already is told directly.
    const bool quiet = widget.testAttribute(Qt::WA_ShowWithoutActivating);
    widget.setAttribute(Qt::WA_ShowWithoutActivating, true);
    QWindow* window = widget.windowHandle();
    const QVariant windowQuiet = window ? window->property(kShowWithoutActivating) : QVariant();
    if (window)
        window->setProperty(kShowWithoutActivating, true);
    widget.show();
    widget.setAttribute(Qt::WA_ShowWithoutActivating, quiet);
    if (window)
        window->setProperty(kShowWithoutActivating, windowQuiet);
}

std::optional<quint32> AppState::startupTime(QByteArrayView startupId)
{
    const qsizetype at = startupId.lastIndexOf(QByteArrayView("_TIME"));
    if (at < 0)
        return std::nullopt;
    const QByteArrayView digits = startupId.sliced(at + 5);
    if (digits.isEmpty() || digits.size() > 10)
        return std::nullopt;
    quint64 time = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        time = time * 10 + quint64(c - '0');
    }
    if (time > 0xffffffffu)
        return std::nullopt;
    return quint32(time);
}

}
