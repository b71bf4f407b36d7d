/*
 * Tells where the screens lie, where the pointer is and which screen holds the active window.
 * ApplicationScreens asks Qt for the screens, Pointer for the position and the X server for the
 * active window. Screen indexes refer to the order of screens(), which frames() keeps too. The
 * active window is compared with the screens in native pixels, while frames() answers in Qt's
 * device-independent ones.
 */
#include "Screens.h"

#include "platform/Pointer.h"
#include "platform/X11Display.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <cstdlib>

namespace tessera {
namespace {

// The active window's frame in native pixels, as the window manager names it on the root.
std::optional<QRect> activeWindowFrame()
{
    const std::optional<X11Display::Connection> display = X11Display::application();
    if (!display)
        return std::nullopt;
    xcb_connection_t* xcb = display->xcb;
    const xcb_atom_t active = X11Display::atom(xcb, "_NET_ACTIVE_WINDOW");
    if (active == XCB_ATOM_NONE)
        return std::nullopt;
    // The length of 1 counts 32-bit units, enough for one window id. A missing property or one of
    // another type yields no value, which the format and length test below turns away.
    xcb_get_property_reply_t* property = xcb_get_property_reply(
        xcb, xcb_get_property(xcb, 0, display->root, active, XCB_ATOM_WINDOW, 0, 1), nullptr);
    if (!property)
        return std::nullopt;
    xcb_window_t window = XCB_WINDOW_NONE;
    if (property->format == 32 && xcb_get_property_value_length(property) == 4)
        window = *static_cast<const xcb_window_t*>(xcb_get_property_value(property));
    // xcb replies are freed by the caller, and the value lies inside the reply, so the id is
    // copied out first.
    std::free(property);
    if (window == XCB_WINDOW_NONE)
        return std::nullopt;

    // The window may be gone by now: both replies then carry an error and nothing is known.
    const xcb_get_geometry_cookie_t geometryCookie = xcb_get_geometry(xcb, window);
    // Both requests are sent before either reply is awaited, which saves a round trip. The
    // position in the geometry is relative to the parent, often a window manager's frame, so the
    // window's own 0,0 is translated to the root instead.
    const xcb_translate_coordinates_cookie_t originCookie
        = xcb_translate_coordinates(xcb, window, display->root, 0, 0);
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(xcb, geometryCookie, nullptr);
    xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(xcb, originCookie, nullptr);
    std::optional<QRect> frame;
    if (geometry && origin)
        frame = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    std::free(geometry);
    std::free(origin);
    return frame;
}

// Qt keeps a screen's top left corner in native pixels and divides only its size by the scale,
// so a native position maps to a screen through this frame.
QRect nativeFrame(const QScreen& screen)
{
    // A geometry of 1280x720 at 1920,0 with a ratio of 1.5 becomes 1920x1080, still at 1920,0.
    const QRect frame = screen.geometry();
    const qreal ratio = screen.devicePixelRatio();
    return QRect(frame.topLeft(), QSize(qRound(frame.width() * ratio), qRound(frame.height() * ratio)));
}

class ApplicationScreens final : public Screens {
public:
    // The primary screen comes first and is skipped in Qt's list so that it appears once. Without
    // a primary screen the list keeps Qt's order.
    QList<QScreen*> screens() const override
    {
        QList<QScreen*> screens;
        QScreen* primary = QGuiApplication::primaryScreen();
        if (primary)
            screens.append(primary);
        for (QScreen* screen : QGuiApplication::screens()) {
            if (screen != primary)
                screens.append(screen);
        }
        return screens;
    }

    std::optional<QPoint> pointer() const override
    {
        const std::optional<Pointer::State> state = Pointer::system().state();
        if (!state)
            return std::nullopt;
        return state->position;
    }

    // The X server's active window may belong to any program, so it is asked first. When it is
    // unknown or overlaps no screen, the screen of this application's focus window decides;
    // without one there is no answer.
    std::optional<qsizetype> mainScreen() const override
    {
        const QList<QScreen*> list = screens();
        if (const std::optional<QRect> active = activeWindowFrame()) {
            QList<QRect> frames;
            // Appended in the order of `list`, so that the index from mostOf() is also an index
            // into screens().
            for (const QScreen* screen : list)
                frames.append(nativeFrame(*screen));
            if (const std::optional<qsizetype> index = mostOf(*active, frames))
                return index;
        }
        const QWindow* focus = QGuiApplication::focusWindow();
        const qsizetype index = focus ? list.indexOf(focus->screen()) : -1;
        if (index < 0)
            return std::nullopt;
        return index;
    }
};

}

QList<QRect> Screens::frames() const
{
    QList<QRect> frames;
    for (const QScreen* screen : screens())
        frames.append(screen->geometry());
    return frames;
}

Screens& Screens::system()
{
    // Stateless: every answer is asked of Qt and the X server anew.
    static ApplicationScreens screens;
    return screens;
}

// Picks the frame sharing the largest area with the window. A 400x300 window at x 1800 over two
// 1920-wide screens side by side shares 120x300 with the first and 280x300 with the second, so the
// answer is 1.
std::optional<qsizetype> Screens::mostOf(const QRect& window, const QList<QRect>& frames)
{
    std::optional<qsizetype> best;
    qint64 bestArea = 0;
    for (qsizetype i = 0; i < frames.size(); ++i) {
        const QRect shared = frames.at(i).intersected(window);
        const qint64 area = shared.isEmpty() ? 0 : qint64(shared.width()) * shared.height();
        // Starting from 0 with a strict comparison leaves the result empty when nothing overlaps,
        // and gives a tie to the earlier frame.
        if (area > bestArea) {
            bestArea = area;
            best = i;
        }
    }
    return best;
}

}
