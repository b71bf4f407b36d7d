// The settings window as a window of its own on a real X server (a private Xvfb that the test
// main starts; CTest runs these with TESSERA_TEST_DISPLAY=xvfb): its fixed size as the window
// manager is told it, the application leaving and coming back, and a picture of it.
#include "SettingsTesting.h"

#include "settings/GeneralTab.h"
#include "settings/Switch.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>

namespace tessera {
namespace {

bool waitUntil(const std::function<bool()>& done)
{
    return QTest::qWaitFor(done, 5000);
}

// Another X client with a window of its own, which can take the keyboard focus from us.
class OtherClient {
public:
    OtherClient()
        : m_xcb(xcb_connect(nullptr, nullptr))
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_xcb)).data;
        m_window = xcb_generate_id(m_xcb);
        xcb_create_window(m_xcb, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 50, 50, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_map_window(m_xcb, m_window);
        xcb_flush(m_xcb);
    }
    ~OtherClient() { xcb_disconnect(m_xcb); }

    bool mapped()
    {
        auto* attributes = xcb_get_window_attributes_reply(m_xcb, xcb_get_window_attributes(m_xcb, m_window), nullptr);
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        return viewable;
    }

    // Gives the keyboard to its own window, or to another client's, as a click there would.
    void focus(std::optional<xcb_window_t> window = std::nullopt)
    {
        xcb_set_input_focus(m_xcb, XCB_INPUT_FOCUS_POINTER_ROOT, window.value_or(m_window), XCB_CURRENT_TIME);
        xcb_flush(m_xcb);
    }

    // The minimum and maximum size a window asks its window manager for; nothing without them.
    std::optional<std::pair<QSize, QSize>> sizeLimits(xcb_window_t window)
    {
        auto* reply = xcb_get_property_reply(
            m_xcb, xcb_get_property(m_xcb, 0, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 0, 18), nullptr);
        std::optional<std::pair<QSize, QSize>> limits;
        if (reply && xcb_get_property_value_length(reply) >= 18 * 4) {
            const auto* hints = static_cast<const quint32*>(xcb_get_property_value(reply));
            constexpr quint32 kMinimum = 16;
            constexpr quint32 kMaximum = 32;
            if ((hints[0] & kMinimum) && (hints[0] & kMaximum))
                limits = std::pair{QSize(int(hints[5]), int(hints[6])), QSize(int(hints[7]), int(hints[8]))};
        }
        std::free(reply);
        return limits;
    }

private:
    xcb_connection_t* m_xcb;
    xcb_window_t m_window;
};

class X11SettingsWindow : public test::SettingsTest {};

TEST_F(X11SettingsWindow, AsksForItsFixedSizeAndReadsTheLoginItemWhenTheApplicationComesBack)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "needs the X server that CTest starts (TESSERA_TEST_DISPLAY=xvfb)";
    SettingsView& view = openReady();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    OtherClient other;
    ASSERT_TRUE(waitUntil([&] { return other.mapped(); }));

    const auto limits = other.sizeLimits(xcb_window_t(view.winId()));
    ASSERT_TRUE(limits.has_value());
    EXPECT_EQ(limits->first, QSize(788, 556));
    EXPECT_EQ(limits->second, QSize(788, 556));

    view.activateWindow();
    ASSERT_TRUE(waitUntil([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }));
    auto* tab = qobject_cast<GeneralTab*>(view.content());
    ASSERT_NE(tab, nullptr);
    EXPECT_FALSE(tab->loginSwitch()->isChecked());

    // Turned on elsewhere while another program has the keyboard.
    other.focus();
    ASSERT_TRUE(waitUntil([] { return QGuiApplication::applicationState() != Qt::ApplicationActive; }));
    m_login.current = LoginItem::Status::enabled;
    EXPECT_FALSE(tab->loginSwitch()->isChecked());
    other.focus(xcb_window_t(view.winId()));
    ASSERT_TRUE(waitUntil([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }));
    EXPECT_TRUE(tab->loginSwitch()->isChecked());

    // What the X server shows of it, for a person to look at.
    QCoreApplication::processEvents();
    const QPixmap picture = view.screen()->grabWindow(view.winId());
    const QString folder = test::outputFolder() + QStringLiteral("/settings");
    QDir().mkpath(folder);
    EXPECT_EQ(picture.size(), QSize(788, 556));
    EXPECT_TRUE(picture.save(folder + QStringLiteral("/x11-general.png")));
}

}
}
