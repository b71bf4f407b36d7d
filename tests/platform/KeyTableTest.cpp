/*
 * Pins the static conversions of KeyTable against fixed numbers, and then against its own rows.
 * Keys go from evdev codes, X11 keycodes and Qt keys to Mac key codes, and from a Mac key code
 * back to a list of X11 keycodes. Modifiers go from Qt to two different sets of event flags, and
 * both ways between Carbon and X11. The tables hold spot values, while the loops over rows() check
 * that the lookups and the rows agree, so a new row is covered without a new case. No state is
 * shared between the tests.
 */
#include "platform/KeyTable.h"

#include <QSet>

#include <gtest/gtest.h>

using tessera::KeyRow;
using tessera::KeyTable;

namespace {

// evdev codes (linux/input-event-codes.h) named for readability.
enum Evdev : quint16 {
    KEY_ESC = 1, KEY_1 = 2, KEY_0 = 11, KEY_MINUS = 12, KEY_BACKSPACE = 14, KEY_TAB = 15, KEY_Q = 16,
    KEY_ENTER = 28, KEY_LEFTCTRL = 29, KEY_A = 30, KEY_L = 38, KEY_GRAVE = 41, KEY_LEFTSHIFT = 42,
    KEY_BACKSLASH = 43, KEY_Z = 44, KEY_SLASH = 53, KEY_KPASTERISK = 55, KEY_LEFTALT = 56, KEY_SPACE = 57,
    KEY_CAPSLOCK = 58, KEY_F1 = 59, KEY_F2 = 60, KEY_F3 = 61, KEY_F4 = 62, KEY_F5 = 63, KEY_F6 = 64,
    KEY_F7 = 65, KEY_F8 = 66, KEY_F9 = 67, KEY_F10 = 68, KEY_NUMLOCK = 69, KEY_SCROLLLOCK = 70,
    KEY_KP7 = 71, KEY_KP1 = 79, KEY_KP0 = 82, KEY_KPDOT = 83, KEY_102ND = 86, KEY_F11 = 87, KEY_F12 = 88,
    KEY_KPENTER = 96, KEY_RIGHTCTRL = 97, KEY_KPSLASH = 98, KEY_SYSRQ = 99, KEY_RIGHTALT = 100,
    KEY_HOME = 102, KEY_UP = 103, KEY_PAGEUP = 104, KEY_LEFT = 105, KEY_RIGHT = 106, KEY_END = 107,
    KEY_DOWN = 108, KEY_PAGEDOWN = 109, KEY_INSERT = 110, KEY_DELETE = 111, KEY_KPEQUAL = 117,
    KEY_PAUSE = 119, KEY_LEFTMETA = 125, KEY_RIGHTMETA = 126, KEY_COMPOSE = 127, KEY_F13 = 183,
    KEY_F20 = 190, KEY_FN = 464,
};

}

TEST(KeyTable, MapsLinuxKeysToMacKeysByPosition)
{
    struct Case {
        quint16 evdev;
        quint16 mac;
    };
    // Two Linux keys may land on one Mac key: KEY_F13 and KEY_SYSRQ both expect 105. The reverse
    // lookup further down therefore has to return a list.
    const Case cases[] = {
        {KEY_A, 0x00}, {KEY_Z, 0x06}, {KEY_Q, 0x0C}, {KEY_L, 37}, {KEY_1, 0x12}, {KEY_0, 0x1D},
        {KEY_MINUS, 0x1B}, {KEY_SLASH, 0x2C}, {KEY_BACKSLASH, 0x2A}, {KEY_GRAVE, 0x32}, {KEY_102ND, 0x0A},
        {KEY_SPACE, 49}, {KEY_ENTER, 36}, {KEY_ESC, 53}, {KEY_TAB, 0x30}, {KEY_BACKSPACE, 0x33},
        {KEY_F1, 122}, {KEY_F2, 120}, {KEY_F3, 99}, {KEY_F4, 118}, {KEY_F5, 96}, {KEY_F6, 97},
        {KEY_F7, 98}, {KEY_F8, 100}, {KEY_F9, 101}, {KEY_F10, 109}, {KEY_F11, 103}, {KEY_F12, 111},
        {KEY_F13, 105}, {KEY_F20, 0x5A}, {KEY_SYSRQ, 105}, {KEY_SCROLLLOCK, 0x6B}, {KEY_PAUSE, 0x71},
        {KEY_INSERT, 0x72}, {KEY_DELETE, 0x75}, {KEY_HOME, 0x73}, {KEY_END, 0x77}, {KEY_PAGEUP, 0x74},
        {KEY_PAGEDOWN, 0x79}, {KEY_LEFT, 0x7B}, {KEY_RIGHT, 0x7C}, {KEY_DOWN, 0x7D}, {KEY_UP, 0x7E},
        {KEY_LEFTCTRL, 0x3B}, {KEY_LEFTSHIFT, 0x38}, {KEY_LEFTALT, 0x3A}, {KEY_LEFTMETA, 0x37},
        {KEY_RIGHTCTRL, 0x3E}, {KEY_RIGHTALT, 0x3D}, {KEY_RIGHTMETA, 0x36}, {KEY_CAPSLOCK, 0x39},
        {KEY_NUMLOCK, 0x47}, {KEY_KPSLASH, 0x4B}, {KEY_KPASTERISK, 0x43}, {KEY_KP7, 0x59}, {KEY_KP1, 0x53},
        {KEY_KP0, 0x52}, {KEY_KPDOT, 0x41}, {KEY_KPENTER, 0x4C}, {KEY_KPEQUAL, 0x51}, {KEY_COMPOSE, 0x6E},
        {KEY_FN, 0x3F},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeyTable::macKeyForEvdev(c.evdev), c.mac) << c.evdev;
        // An X11 keycode is the evdev code plus 8, so KEY_A is 30 here and 38 there.
        EXPECT_EQ(KeyTable::macKeyForX11Keycode(c.evdev + 8u), c.mac) << c.evdev;
    }
    // A missing key has to be an empty result and not 0, because 0x00 is the Mac key of A.
    EXPECT_FALSE(KeyTable::macKeyForEvdev(0));
    EXPECT_FALSE(KeyTable::macKeyForEvdev(116)); // KEY_POWER
    // Keycode 3 lies below the offset of 8. Taking 8 from it would wrap around in unsigned
    // arithmetic, so it must give no key.
    EXPECT_FALSE(KeyTable::macKeyForX11Keycode(3));
}

TEST(KeyTable, CoversEveryMacKeyAndEveryLinuxKeyOnce)
{
    // Evdev codes must be unique among the rows, since a lookup by code can give one answer. Mac
    // keys may repeat, so they are collected without a check.
    QSet<quint16> evdevCodes;
    QSet<quint16> macKeys;
    for (const KeyRow& row : KeyTable::rows()) {
        EXPECT_FALSE(evdevCodes.contains(row.evdev)) << "evdev " << row.evdev << " twice";
        evdevCodes.insert(row.evdev);
        macKeys.insert(row.macKey);
        EXPECT_EQ(KeyTable::macKeyForEvdev(row.evdev), row.macKey);
    }
    // Every key code of Apple's extended ANSI, ISO and JIS keyboards, 0x00 to 0x7E, except the
    // numbers no key has.
    const QSet<quint16> unused{0x34, 0x42, 0x44, 0x46, 0x4D, 0x6C, 0x70};
    // Comparing the two answers checks both directions: a used number without a row fails, and so
    // does a row for one of the unused numbers.
    for (quint16 mac = 0; mac <= 0x7E; ++mac)
        EXPECT_EQ(macKeys.contains(mac), !unused.contains(mac)) << "mac key " << mac;
}

TEST(KeyTable, MapsMacKeysBackToX11KeycodesPrimaryFirst)
{
    // Space is evdev 57, so its keycode is 57 + 8 = 65. In the same way L gives 38 + 8 = 46 and F4
    // gives 62 + 8 = 70.
    EXPECT_EQ(KeyTable::x11KeycodesForMacKey(49), (QList<quint32>{65}));
    EXPECT_EQ(KeyTable::x11KeycodesForMacKey(37), (QList<quint32>{46}));
    EXPECT_EQ(KeyTable::x11KeycodesForMacKey(118), (QList<quint32>{70}));
    // The order of the list counts. F13 is keycode 191 and SysRq is 107, so the primary key comes
    // first even though its number is higher.
    EXPECT_EQ(KeyTable::x11KeycodesForMacKey(105), (QList<quint32>{KEY_F13 + 8, KEY_SYSRQ + 8}));
    EXPECT_EQ(KeyTable::x11KeycodesForMacKey(0x72), (QList<quint32>{KEY_INSERT + 8, 138 + 8}));
    // KEY_FN would be keycode 464 + 8 = 472. The first test still expects the forward lookup to
    // take that number; this direction leaves it out.
    EXPECT_TRUE(KeyTable::x11KeycodesForMacKey(0x3F).isEmpty()); // fn is beyond X11's 255 keycodes
    EXPECT_TRUE(KeyTable::x11KeycodesForMacKey(0x34).isEmpty());
    for (const KeyRow& row : KeyTable::rows()) {
        // A Mac key without keycodes, such as fn, passes here with an empty loop.
        for (const quint32 keycode : KeyTable::x11KeycodesForMacKey(row.macKey))
            EXPECT_EQ(KeyTable::macKeyForX11Keycode(keycode), row.macKey);
    }
}

TEST(KeyTable, MapsQtKeysOfAUsLayout)
{
    struct Case {
        int key;
        bool keypad;
        std::optional<quint16> mac;
    };
    // A shifted character gives the key that types it on a US layout: the ampersand is on 7, so
    // both expect 0x1A. The keypad flag separates keys that share a Qt code, 7 being 0x1A or 0x59.
    // Enter means the keypad's key even without the flag, and Home stays 0x73 with it.
    const Case cases[] = {
        {Qt::Key_A, false, 0x00}, {Qt::Key_L, false, 37}, {Qt::Key_Space, false, 49}, {Qt::Key_Return, false, 36},
        {Qt::Key_Enter, false, 0x4C}, {Qt::Key_Escape, false, 53}, {Qt::Key_F1, false, 122}, {Qt::Key_F5, false, 96},
        {Qt::Key_F13, false, 105}, {Qt::Key_Print, false, 105}, {Qt::Key_7, false, 0x1A}, {Qt::Key_Ampersand, false, 0x1A},
        {Qt::Key_7, true, 0x59}, {Qt::Key_Asterisk, false, 0x1C}, {Qt::Key_Asterisk, true, 0x43},
        {Qt::Key_Slash, false, 0x2C}, {Qt::Key_Slash, true, 0x4B}, {Qt::Key_Question, false, 0x2C},
        {Qt::Key_Backtab, false, 0x30}, {Qt::Key_AsciiTilde, false, 0x32}, {Qt::Key_Home, true, 0x73},
        {Qt::Key_Meta, false, 0x37}, {Qt::Key_Super_L, false, 0x37}, {Qt::Key_Alt, false, 0x3A},
        {Qt::Key_LaunchMail, false, std::nullopt}, {0, false, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyTable::macKeyForQtKey(c.key, c.keypad), c.mac) << std::hex << c.key;
}

TEST(KeyTable, GivesTheCharactersOfAQtKey)
{
    struct Case {
        int key;
        std::optional<QString> characters;
    };
    // Letters come in lower case, also outside ASCII: 0x416 gives the small letter. Return and
    // Enter differ, "\r" against "\x03". Function, arrow and modifier keys give no value at all,
    // and neither do the bare control codes 0x10 and 0x7F or the lone surrogate 0xD800.
    const Case cases[] = {
        {Qt::Key_A, "a"}, {Qt::Key_Z, "z"}, {Qt::Key_7, "7"}, {Qt::Key_Exclam, "!"}, {Qt::Key_Slash, "/"},
        {Qt::Key_Space, " "}, {Qt::Key_Adiaeresis, QString::fromUtf8("ä")}, {Qt::Key_ssharp, QString::fromUtf8("ß")},
        {0x416, QString::fromUtf8("ж")}, {Qt::Key_Return, "\r"}, {Qt::Key_Enter, "\x03"}, {Qt::Key_Tab, "\t"},
        {Qt::Key_Backspace, "\x7f"}, {Qt::Key_Escape, "\x1b"}, {Qt::Key_F5, std::nullopt},
        {Qt::Key_Left, std::nullopt}, {Qt::Key_Control, std::nullopt}, {0x10, std::nullopt},
        {0x7F, std::nullopt}, {0xD800, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyTable::charactersForQtKey(c.key), c.characters) << std::hex << c.key;
}

TEST(KeyTable, MapsModifiers)
{
    using namespace tessera;
    EXPECT_EQ(KeyTable::eventFlagsForQt(Qt::NoModifier), 0u);
    EXPECT_EQ(KeyTable::eventFlagsForQt(Qt::ControlModifier), 0x40000u);
    EXPECT_EQ(KeyTable::eventFlagsForQt(Qt::AltModifier), 0x80000u);
    EXPECT_EQ(KeyTable::eventFlagsForQt(Qt::ShiftModifier), 0x20000u);
    EXPECT_EQ(KeyTable::eventFlagsForQt(Qt::MetaModifier), 0x100000u);
    EXPECT_EQ(KeyTable::eventFlagsForQt(Qt::KeypadModifier | Qt::GroupSwitchModifier), 0u);
    // Inside the program Ctrl is command and Super is control.
    EXPECT_EQ(KeyTable::inAppFlagsForQt(Qt::NoModifier), 0u);
    // Compared with eventFlagsForQt, Control and Meta trade places (0x40000 and 0x100000), while
    // Alt and Shift keep their flags.
    EXPECT_EQ(KeyTable::inAppFlagsForQt(Qt::ControlModifier), 0x100000u);
    EXPECT_EQ(KeyTable::inAppFlagsForQt(Qt::AltModifier), 0x80000u);
    EXPECT_EQ(KeyTable::inAppFlagsForQt(Qt::ShiftModifier), 0x20000u);
    EXPECT_EQ(KeyTable::inAppFlagsForQt(Qt::MetaModifier), 0x40000u);
    EXPECT_EQ(KeyTable::inAppFlagsForQt(Qt::KeypadModifier | Qt::GroupSwitchModifier), 0u);

    struct Case {
        quint32 carbon;
        quint32 x11;
    };
    // The decimal rows are sums: 6144 is 0x1000 + 0x800, and 6912 adds 0x200 and 0x100 to that.
    const Case cases[] = {
        {0, 0}, {0x1000, 4}, {0x800, 8}, {0x200, 1}, {0x100, 64}, {6144, 4 | 8}, {6912, 1 | 4 | 8 | 64},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeyTable::x11ModifiersForCarbon(c.carbon), c.x11) << c.carbon;
        EXPECT_EQ(KeyTable::carbonModifiersForX11(c.x11), c.carbon) << c.carbon;
    }
    // Caps Lock and Num Lock, and Carbon's other bits, are not part of a chord.
    EXPECT_EQ(KeyTable::carbonModifiersForX11(4 | X11Modifier::kLock | X11Modifier::kMod2), 0x1000u);
    EXPECT_EQ(KeyTable::x11ModifiersForCarbon(0x1000 | 0x400 | 0x1), 4u);
}
