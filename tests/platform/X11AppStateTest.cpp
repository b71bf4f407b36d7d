// The application's state and screens on a real X server with a window manager: a private Xvfb
// with openbox that the test main starts (CTest runs these with
// TESSERA_TEST_DISPLAY=xvfb+openbox@1920x1080).
// Another program's window is stood in for by a window of a second X connection.
#include "platform/AppState.h"
#include "platform/Screens.h"
#include "support/ActiveWindow.h"

#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace tessera {
namespace {

constexpr int kPatienceMs = 5000;
// How long the window manager gets to hand the focus to a window it should not.
constexpr int kQuietMs = 500;

using test::activeWindow;

void xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    ASSERT_TRUE(process.waitForFinished(5000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

xcb_atom_t intern(xcb_connection_t* xcb, const char* name)
{
    xcb_intern_atom_reply_t* reply
        = xcb_intern_atom_reply(xcb, xcb_intern_atom(xcb, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// A client of its own: one window, and the root's property and client messages.
class OtherClient {
public:
    OtherClient()
        : m_xcb(xcb_connect(nullptr, nullptr))
    {
        m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_xcb)).data;
        m_window = xcb_generate_id(m_xcb);
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_xcb, XCB_COPY_FROM_PARENT, m_window, m_screen->root, 100, 100, 300, 200, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, m_screen->root_visual, XCB_CW_EVENT_MASK, &events);
        xcb_change_window_attributes(m_xcb, m_screen->root, XCB_CW_EVENT_MASK, &events);
        xcb_map_window(m_xcb, m_window);
        xcb_flush(m_xcb);
    }
    ~OtherClient() { xcb_disconnect(m_xcb); }

    quint64 window() const { return m_window; }

    // Makes the window manager give this window the focus, and waits until it has.
    bool activate()
    {
        xdotool({"windowactivate", "--sync", QString::number(m_window)});
        return QTest::qWaitFor([&] { return activeWindow() == m_window; }, kPatienceMs);
    }

    // The X server's time now: that of a property change of our own.
    quint32 serverTime()
    {
        const xcb_atom_t name = intern(m_xcb, "TESSERA_TEST_TIME");
        xcb_change_property(m_xcb, XCB_PROP_MODE_APPEND, m_window, name, XCB_ATOM_STRING, 8, 0, "");
        xcb_flush(m_xcb);
        while (xcb_generic_event_t* event = xcb_wait_for_event(m_xcb)) {
            const bool ours = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY
                && reinterpret_cast<xcb_property_notify_event_t*>(event)->atom == name;
            const quint32 time = ours ? quint32(reinterpret_cast<xcb_property_notify_event_t*>(event)->time) : 0u;
            std::free(event);
            if (ours)
                return time;
        }
        return 0;
    }

    // The start-up messages sent to the root so far, joined.
    QByteArray startupMessages()
    {
        const xcb_atom_t begin = intern(m_xcb, "_NET_STARTUP_INFO_BEGIN");
        const xcb_atom_t more = intern(m_xcb, "_NET_STARTUP_INFO");
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_xcb)) {
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                if (message->type == begin || message->type == more)
                    m_startup.append(reinterpret_cast<const char*>(message->data.data8), 20);
            }
            std::free(event);
        }
        return m_startup;
    }

private:
    xcb_connection_t* m_xcb;
    xcb_screen_t* m_screen = nullptr;
    xcb_window_t m_window = 0;
    QByteArray m_startup;
};

class X11AppState : public testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "needs an X server with a window manager: run through CTest";
        m_window.setWindowTitle("Ours");
        m_window.resize(300, 200);
    }

    AppState& m_state = AppState::system();
    QWidget m_window;
};

TEST_F(X11AppState, UnhidingLeavesAnotherProgramsWindowActive)
{
    m_window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
    m_state.hide();
    EXPECT_FALSE(m_window.isVisible());
    OtherClient other;
    ASSERT_TRUE(other.activate());

    m_state.unhide();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
    QTest::qWait(kQuietMs);
    EXPECT_EQ(activeWindow(), other.window());
    EXPECT_FALSE(m_state.isActive());
}

TEST_F(X11AppState, ActivatingAtTheUsersTimeTakesTheFocusAndTheApplicationBecomesActive)
{
    QObject context;
    int activations = 0;
    m_state.onActivated(context, [&] { ++activations; });
    m_window.setAttribute(Qt::WA_ShowWithoutActivating);
    m_window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
    OtherClient other;
    ASSERT_TRUE(other.activate());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_state.isActive(); }, kPatienceMs));
    const int before = activations;

    m_state.activateWindow(*m_window.windowHandle(), other.serverTime());
    EXPECT_TRUE(QTest::qWaitFor([&] { return activeWindow() == m_window.winId(); }, kPatienceMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_state.isActive(); }, kPatienceMs));
    EXPECT_EQ(activations, before + 1);

    // The same, for the application as a whole.
    ASSERT_TRUE(other.activate());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_state.isActive(); }, kPatienceMs));
    m_state.activate();
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_state.isActive(); }, kPatienceMs));
}

TEST_F(X11AppState, FinishingAStartTellsTheDesktop)
{
    OtherClient other;
    m_window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
    other.startupMessages();
    m_state.finishStartup(*m_window.windowHandle(), "tessera/Tessera/4321-0-host_TIME123");
    // A value with a space goes quoted.
    m_state.finishStartup(*m_window.windowHandle(), "a \"b\"");
    const QByteArray expected = QByteArray("remove: ID=tessera/Tessera/4321-0-host_TIME123") + '\0'
        + QByteArray("remove: ID=\"a \\\"b\\\"\"") + '\0';
    QByteArray received;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // Each message fills its last piece with NULs after its own.
            received = other.startupMessages();
            return received.size() >= 60 + 40;
        },
        kPatienceMs));
    QByteArray messages;
    for (const QByteArray& part : received.split('\0')) {
        if (!part.isEmpty())
            messages += part + '\0';
    }
    EXPECT_EQ(messages.toStdString(), expected.toStdString());
}

TEST_F(X11AppState, TheMainScreenIsUnderTheActiveWindowAndThePointerIsKnown)
{
    Screens& screens = Screens::system();
    OtherClient other;
    ASSERT_TRUE(other.activate());
    EXPECT_EQ(screens.mainScreen(), 0);
    xdotool({"mousemove", "321", "123"});
    EXPECT_EQ(screens.pointer(), QPoint(321, 123));
    ASSERT_EQ(screens.frames().size(), 1);
    // CTest asks for this screen size for the suite.
    EXPECT_EQ(screens.frames().first(), QRect(0, 0, 1920, 1080));
}

}
}
