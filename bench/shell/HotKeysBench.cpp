// From an XTEST key press to the toggle call: a second X client presses Space while it holds
// Control and Alt, the server hands the press to the grab on the root window, Qt's xcb platform
// passes it to the hot keys' event filter, and the toggle runs queued on the main thread.
// The program starts its own Xvfb (Main.cpp); each repetition times one press, and the median
// over 50 is the figure to read. Goal: under 2 ms.
#include "shell/Triggers.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace tessera;

namespace {

constexpr xcb_keycode_t kControl = 37;
constexpr xcb_keycode_t kAlt = 64;
constexpr xcb_keycode_t kSpace = 65;
constexpr auto kPatience = std::chrono::seconds(2);

using Clock = std::chrono::steady_clock;

// Counts the releases of Space that reach the application, before the hot keys see them.
class ReleaseCounter final : public QAbstractNativeEventFilter {
public:
    ReleaseCounter() { QCoreApplication::instance()->installNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if (eventType == "xcb_generic_event_t" && event->response_type == XCB_KEY_RELEASE
            && reinterpret_cast<const xcb_key_release_event_t*>(event)->detail == kSpace)
            ++count;
        return false;
    }

    int count = 0;
};

// The client that types, as xdotool would.
class Typist {
public:
    Typist() : m_xcb(xcb_connect(nullptr, nullptr)) {}
    ~Typist() { xcb_disconnect(m_xcb); }

    void send(uint8_t type, xcb_keycode_t keycode)
    {
        xcb_test_fake_input(m_xcb, type, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(m_xcb);
    }

    // Returns once the server has handled everything sent before.
    void sync() { std::free(xcb_get_input_focus_reply(m_xcb, xcb_get_input_focus(m_xcb), nullptr)); }

private:
    xcb_connection_t* m_xcb;
};

bool runUntil(const std::function<bool()>& done)
{
    const auto deadline = Clock::now() + kPatience;
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return true;
}

void BM_KeyPressToToggle(benchmark::State& state)
{
    Triggers triggers;
    int toggles = 0;
    triggers.setToggle([&] { ++toggles; });
    triggers.install(Preferences{});
    if (triggers.shortcutIssue()) {
        state.SkipWithError("the hot key could not be registered");
        return;
    }
    ReleaseCounter releases;
    Typist typist;
    typist.send(XCB_KEY_PRESS, kControl);
    typist.send(XCB_KEY_PRESS, kAlt);
    typist.sync();

    for (auto _ : state) {
        const int before = toggles;
        const auto start = Clock::now();
        typist.send(XCB_KEY_PRESS, kSpace);
        const bool toggled = runUntil([&] { return toggles > before; });
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        // The release must pass before the next press, or that press would count as a repeat.
        const int released = releases.count;
        typist.send(XCB_KEY_RELEASE, kSpace);
        if (!toggled || !runUntil([&] { return releases.count > released; })) {
            state.SkipWithError("no toggle");
            break;
        }
    }
    typist.send(XCB_KEY_RELEASE, kAlt);
    typist.send(XCB_KEY_RELEASE, kControl);
    typist.sync();
}

BENCHMARK(BM_KeyPressToToggle)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(50)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

}
