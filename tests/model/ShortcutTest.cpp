/*
 * Checks how a key press turns into a Shortcut: a Mac key code, a sum of Carbon modifier bits and
 * the label shown to the user. Both table tests end in Shortcut::from. The first builds KeyPress
 * values by hand, and the second starts from a QKeyEvent and lets KeyPress::from translate it. A
 * row that expects nullopt is a press that must not be accepted as a shortcut.
 */
#include "model/Shortcut.h"

#include "platform/KeyPress.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

using tessera::KeyPress;
using tessera::Shortcut;

namespace {

// These are the flag bits a KeyPress carries, not the ones a Shortcut stores: control comes out as
// 4096, option as 2048, shift as 512 and command as 256.
constexpr quint32 kControl = 0x40000;
constexpr quint32 kOption = 0x80000;
constexpr quint32 kShift = 0x20000;
constexpr quint32 kCommand = 0x100000;
constexpr quint32 kCapsLock = 0x10000;
constexpr quint32 kNumericPad = 0x200000;

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

}

TEST(Shortcut, NamedShortcuts)
{
    // 6144 is control 4096 plus option 2048. The label sets a space before a key written as a
    // word, but none before a letter.
    EXPECT_EQ(Shortcut::standard(), (Shortcut{49, 6144, text("⌃⌥ Space")}));
    EXPECT_EQ(Shortcut::fallback(), (Shortcut{37, 6144, text("⌃⌥L")}));
}

TEST(Shortcut, FromKeyPress)
{
    // The characters are UTF-8 text, or null for a key that types nothing. Each key press is made
    // in the loop: a table of key presses, each with an optional text, drew a false "may be used
    // uninitialized" from gcc 12 at -O3.
    struct Case {
        const char* name;
        quint32 modifierFlags;
        quint16 keyCode;
        const char* characters;
        std::optional<Shortcut> expected;
    };
    // The function keys F1 to F12 tested here need no modifier and keep their name even when the
    // press carries text. Other keys need control, option or command; shift alone is not enough.
    // The length limit of three counts after upper-casing: "ßß" grows to "SSSS" and fails, while
    // the single ligature "ﬃ" grows to "FFI" and passes.
    const Case cases[] = {
        {"control-option-space", kControl | kOption, 49, " ", Shortcut::standard()},
        {"control-option-L", kControl | kOption, 37, "l", Shortcut::fallback()},
        {"F5 alone", 0, 96, nullptr, Shortcut{96, 0, "F5"}},
        {"shift-F5", kShift, 96, nullptr, Shortcut{96, 512, text("⇧F5")}},
        // All four Carbon bits add up to 0x1B00; alpha lock (0x400) is not among them.
        {"every modifier with F1", kControl | kOption | kShift | kCommand, 122, nullptr,
         Shortcut{122, 6912, text("⌃⌥⇧⌘F1")}},
        {"F12 with characters", 0, 111, "x", Shortcut{111, 0, "F12"}},
        {"F10", kCommand, 109, nullptr, Shortcut{109, 256, text("⌘F10")}},
        {"shift-A", kShift, 0, "A", std::nullopt},
        {"A alone", 0, 0, "a", std::nullopt},
        {"shift-space", kShift, 49, " ", std::nullopt},
        {"option-space", kOption, 49, " ", Shortcut{49, 2048, text("⌥ Space")}},
        {"command-space without characters", kCommand, 49, nullptr, Shortcut{49, 256, text("⌘ Space")}},
        {"command-return", kCommand, 36, "\r", std::nullopt},
        {"control-slash", kControl, 44, "/", std::nullopt},
        {"command-7", kCommand, 26, "7", Shortcut{26, 256, text("⌘7")}},
        {"command-shift-7 types &", kCommand | kShift, 26, "&", std::nullopt},
        {"upper-cases past three characters", kControl, 0, "ßß", std::nullopt},
        {"upper-cases to three characters", kControl, 0, "ﬃ", Shortcut{0, 4096, text("⌃FFI")}},
        {"four characters", kControl, 0, "abcd", std::nullopt},
        {"three characters", kControl, 0, "ab1", Shortcut{0, 4096, text("⌃AB1")}},
        {"a cluster counts once", kOption, 14, "e\u0301", Shortcut{14, 2048, text("⌥E\u0301")}},
        {"empty characters", kControl, 0, "", std::nullopt},
        {"no characters", kControl, 0, nullptr, std::nullopt},
        {"Cyrillic letter", kCommand, 0x03, "ж", Shortcut{3, 256, text("⌘Ж")}},
        {"Arabic-Indic digit", kCommand, 0x14, "٣", Shortcut{0x14, 256, text("⌘٣")}},
        {"vulgar fraction is a number", kCommand, 0x14, "½", Shortcut{0x14, 256, text("⌘½")}},
        {"currency sign", kCommand, 0x15, "€", std::nullopt},
        {"emoji", kControl, 0x15, "😀", std::nullopt},
        {"letter then punctuation", kControl, 0x15, "a.", std::nullopt},
        {"control character", kControl, 0x25, "\x0c", std::nullopt},
        {"F13 alone", 0, 105, nullptr, std::nullopt},
        {"F13 with control", kControl, 105, nullptr, std::nullopt},
        {"lock and keypad flags are ignored", kControl | kCapsLock | kNumericPad, 0x53, "1",
         Shortcut{0x53, 4096, text("⌃1")}},
        {"lock flags alone do not qualify", kCapsLock | kNumericPad, 0x53, "1", std::nullopt},
    };
    for (const Case& c : cases) {
        // A null pointer becomes an absent text and "" a present but empty one, so both cases
        // reach Shortcut::from as different values.
        const KeyPress press{c.modifierFlags, c.keyCode, c.characters ? std::optional(text(c.characters)) : std::nullopt};
        EXPECT_EQ(Shortcut::from(press), c.expected) << c.name;
    }
}

TEST(Shortcut, FromRecordedKeyEvents)
{
    // The recorder's road: a Qt key event, its key press, the shortcut.
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        quint32 x11Keycode;
        QString text;
        std::optional<Shortcut> expected;
    };
    const Qt::KeyboardModifiers controlAlt = Qt::ControlModifier | Qt::AltModifier;
    // Control with L types the control character 0x0c, yet the label must read L, so the event's
    // text cannot be used as it stands. The rows with keycode 0 leave only the Qt key to tell
    // which key it was. Qt's Alt stands for option here and Meta for command.
    const Case cases[] = {
        {Qt::Key_Space, controlAlt, 0, " ", Shortcut::standard()},
        {Qt::Key_L, controlAlt, 46, "\x0c", Shortcut::fallback()},
        {Qt::Key_F4, Qt::NoModifier, 70, "", Shortcut{118, 0, "F4"}},
        {Qt::Key_7, Qt::MetaModifier, 0, "7", Shortcut{26, 256, text("⌘7")}},
        {Qt::Key_Return, Qt::MetaModifier, 36, "\r", std::nullopt},
    };
    for (const Case& c : cases) {
        // The two zeros are the native virtual key and the native modifiers, so only the Qt
        // modifiers tell what was held down.
        const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, c.x11Keycode, 0, 0, c.text);
        const std::optional<KeyPress> press = KeyPress::from(event);
        // The next line dereferences the press, so a missing one has to end the test here.
        ASSERT_TRUE(press) << c.key;
        EXPECT_EQ(Shortcut::from(*press), c.expected) << c.key;
    }
}
