// The hot keys on a real X server: a private Xvfb that the test main starts for the tests of
// this suite (CTest runs them with TESSERA_TEST_DISPLAY=xvfb), driven by xdotool and by a
// second X client of our own.
#include "shell/Triggers.h"

#include "EventLoop.h"
#include "support/ModelPrinting.h"

#include "platform/X11HotKeys.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <utility>

using namespace tessera;
using namespace tessera::test;

namespace {

constexpr xcb_keycode_t kSpace = 65;
constexpr xcb_keycode_t kF4 = 70;
constexpr uint16_t kControl = XCB_MOD_MASK_CONTROL;
constexpr uint16_t kAlt = XCB_MOD_MASK_1;
constexpr uint16_t kCapsLock = XCB_MOD_MASK_LOCK;
constexpr uint16_t kNumLock = XCB_MOD_MASK_2;
constexpr uint16_t kMod3 = XCB_MOD_MASK_3;
// How long to keep listening for a second, unwanted toggle.
constexpr int kQuietMs = 250;

// Sees the key presses of one key on the root window before the hot keys do, without taking them.
class KeyWatcher final : public QAbstractNativeEventFilter {
public:
    explicit KeyWatcher(xcb_keycode_t keycode) : m_keycode(keycode)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if (event->response_type == XCB_KEY_PRESS) {
            const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event);
            if (press->detail == m_keycode)
                states.append(press->state);
        }
        return false;
    }

    QList<uint16_t> states;

private:
    xcb_keycode_t m_keycode;
};

// Another X client that grabs keys on the root window.
class OtherClient {
public:
    OtherClient() : m_xcb(xcb_connect(nullptr, nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_xcb)).data->root;
    }
    ~OtherClient() { xcb_disconnect(m_xcb); }

    bool grab(xcb_keycode_t keycode, uint16_t modifiers)
    {
        xcb_generic_error_t* error = xcb_request_check(
            m_xcb, xcb_grab_key_checked(m_xcb, 1, m_root, modifiers, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::free(error);
        return !error;
    }

    void ungrab(xcb_keycode_t keycode, uint16_t modifiers)
    {
        xcb_request_check(m_xcb, xcb_ungrab_key_checked(m_xcb, keycode, m_root, modifiers));
    }

    bool connected() const { return !xcb_connection_has_error(m_xcb); }

private:
    xcb_connection_t* m_xcb;
    xcb_window_t m_root;
};

// Runs an action when it goes out of scope, unless it ran before.
class Finally {
public:
    explicit Finally(std::function<void()> action) : m_action(std::move(action)) {}
    ~Finally() { now(); }

    void now()
    {
        if (const auto action = std::exchange(m_action, nullptr))
            action();
    }

private:
    std::function<void()> m_action;
};

const QList<uint16_t> kLockVariants{0, kCapsLock, kNumLock, kCapsLock | kNumLock};

Preferences preferences(bool hotkey, bool f4)
{
    Preferences made;
    made.hotkey = hotkey;
    made.f4 = f4;
    return made;
}

class X11HotKeys : public testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "needs an X server: run through CTest, or with TESSERA_TEST_DISPLAY=xvfb";
        m_triggers.setToggle([this] { ++toggles; });
    }

    // Presses a chord and waits for its toggle, and then a little longer for any second one.
    int togglesOf(const QStringList& xdotoolArguments)
    {
        const int before = toggles;
        xdotool(xdotoolArguments);
        waitUntil([&] { return toggles > before; });
        spin(kQuietMs);
        return toggles - before;
    }

    Triggers m_triggers;
    int toggles = 0;
};

TEST_F(X11HotKeys, AChordTogglesOnceWithEveryLockKey)
{
    const struct Case {
        const char* name;
        Preferences preferences;
        const char* chord;
        xcb_keycode_t keycode;
        uint16_t modifiers;
    } cases[] = {
        {"the user's shortcut", preferences(true, false), "ctrl+alt+space", kSpace, kControl | kAlt},
        {"F4", preferences(false, true), "F4", kF4, 0},
    };
    const struct Locks {
        const char* name;
        QStringList keys;
        uint16_t bits;
    } locks[] = {
        {"no lock", {}, 0},
        {"Num Lock", {"Num_Lock"}, kNumLock},
        {"Caps Lock", {"Caps_Lock"}, kCapsLock},
        {"both locks", {"Num_Lock", "Caps_Lock"}, kNumLock | kCapsLock},
    };
    for (const Case& c : cases) {
        m_triggers.install(c.preferences);
        ASSERT_FALSE(m_triggers.shortcutIssue()) << c.name;
        ASSERT_FALSE(m_triggers.f4Issue()) << c.name;
        KeyWatcher watcher(c.keycode);
        for (const Locks& lock : locks) {
            SCOPED_TRACE(testing::Message() << c.name << " with " << lock.name);
            for (const QString& key : lock.keys)
                xdotool({"key", key});
            watcher.states.clear();
            EXPECT_EQ(togglesOf({"key", c.chord}), 1);
            ASSERT_EQ(watcher.states.size(), 1);
            EXPECT_EQ(watcher.states.first() & 0xff, c.modifiers | lock.bits);
            for (const QString& key : lock.keys)
                xdotool({"key", key});
        }
        m_triggers.stop();
    }
}

TEST_F(X11HotKeys, AHeldChordTogglesOnce)
{
    run("xset", {"r", "rate", "200", "40"});
    m_triggers.install(preferences(true, false));
    KeyWatcher watcher(kSpace);
    EXPECT_EQ(togglesOf({"keydown", "ctrl+alt+space", "sleep", "1", "keyup", "space", "keyup", "ctrl+alt"}), 1);
    EXPECT_GT(watcher.states.size(), 5) << "the server repeats a held key";
    // Released, the chord toggles again.
    EXPECT_EQ(togglesOf({"key", "ctrl+alt+space"}), 1);
}

TEST_F(X11HotKeys, AChordOfAnotherClientIsOccupiedUntilItLetsGo)
{
    // The other client holds one of the lock variants; a partial grab of ours must not stay behind.
    for (const uint16_t held : kLockVariants) {
        SCOPED_TRACE(testing::Message() << "the other client holds modifiers " << (kControl | kAlt | held));
        OtherClient other;
        ASSERT_TRUE(other.grab(kSpace, kControl | kAlt | held));

        m_triggers.install(preferences(true, false));
        ASSERT_EQ(m_triggers.shortcutIssue(), HotKeyIssue::occupied());
        EXPECT_TRUE(m_triggers.shortcutIssue()->recoveryHint(Language::english));
        {
            OtherClient third;
            for (const uint16_t variant : kLockVariants) {
                if (variant != held) {
                    EXPECT_TRUE(third.grab(kSpace, kControl | kAlt | variant)) << variant;
                }
            }
        }

        other.ungrab(kSpace, kControl | kAlt | held);
        m_triggers.retry();
        EXPECT_FALSE(m_triggers.shortcutIssue());
        EXPECT_EQ(togglesOf({"key", "ctrl+alt+space"}), 1);

        m_triggers.stop();
        for (const uint16_t variant : kLockVariants)
            EXPECT_TRUE(other.grab(kSpace, kControl | kAlt | variant)) << variant;
    }
}

TEST_F(X11HotKeys, AfterAModifierMapChangeTheChordIsGrabbedAgain)
{
    const struct Case {
        const char* name;
        QStringList change;
        QStringList restore;
        QStringList locks;
        uint16_t modifiers;
    } cases[] = {
        {"Alt on Mod3", {"-e", "clear mod1", "-e", "add mod3 = Alt_L Alt_R Meta_L"},
         {"-e", "clear mod3", "-e", "add mod1 = Alt_L Alt_R Meta_L"}, {}, kControl | kMod3},
        {"Num Lock on Mod3", {"-e", "clear mod2", "-e", "add mod3 = Num_Lock"},
         {"-e", "clear mod3", "-e", "add mod2 = Num_Lock"}, {"Num_Lock"}, kControl | kAlt | kMod3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_triggers.install(preferences(true, false));
        ASSERT_FALSE(m_triggers.shortcutIssue());
        KeyWatcher watcher(kSpace);
        // The map goes back even when the case fails, for the cases that follow on this server.
        Finally restore([&] { run("xmodmap", c.restore); });
        run("xmodmap", c.change);
        // The server tells every client of the change; the new grabs follow on the next turn.
        spin(kQuietMs);
        for (const QString& key : c.locks)
            xdotool({"key", key});
        EXPECT_EQ(togglesOf({"key", "ctrl+alt+space"}), 1);
        ASSERT_EQ(watcher.states.size(), 1);
        EXPECT_EQ(watcher.states.first() & 0xff, c.modifiers);
        for (const QString& key : c.locks)
            xdotool({"key", key});
        restore.now();
        spin(kQuietMs);
        EXPECT_EQ(togglesOf({"key", "ctrl+alt+space"}), 1);
        m_triggers.stop();
    }
}

TEST_F(X11HotKeys, OtherKeysAndOtherModifiersPassUntouched)
{
    m_triggers.install(preferences(true, true));
    // The server reports events in order: once the last chord has toggled, the others have passed.
    EXPECT_EQ(togglesOf({"key", "ctrl+space", "ctrl+alt+shift+space", "shift+F4", "alt+F4", "ctrl+alt+space"}), 1);
    EXPECT_EQ(togglesOf({"key", "ctrl+alt+shift+F4", "F4"}), 1);
}

}
