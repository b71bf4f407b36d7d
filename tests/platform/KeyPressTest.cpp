/*
 * Checks how a Qt key event becomes a KeyPress: modifier bits, a key code and the characters, if
 * there are any. One table covers events that carry an X11 keycode and synthesized ones without.
 * Each row is built into a QKeyEvent, passed to KeyPress::from and compared as a whole.
 */
#include "platform/KeyPress.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

using tessera::KeyPress;

namespace {

// One bit for each modifier, so they combine with |: control and option give 0xC0000. The cases
// expect Qt's Alt as kOption and Meta as kCommand.
constexpr quint32 kControl = 0x40000;
constexpr quint32 kOption = 0x80000;
constexpr quint32 kShift = 0x20000;
constexpr quint32 kCommand = 0x100000;

}

TEST(KeyPress, ReadsKeyEvents)
{
    struct Case {
        const char* name;
        // Decides the key code when there is no keycode: 7 and & both give 0x1A, as they share a
        // key on a US keyboard.
        int key;
        // KeypadModifier adds no bit to the result, but it picks the key: a synthesized 1 from the
        // keypad is 0x53.
        Qt::KeyboardModifiers modifiers;
        quint32 x11Keycode; // 0: synthesized
        // With control held this can be a control character, as \x0c for L; the expected
        // characters are then the plain letter l.
        QString text;
        // Empty when the key is not known. Function keys are known but have no characters, so
        // their last field is empty instead.
        std::optional<KeyPress> expected;
    };
    const Qt::KeyboardModifiers controlOption = Qt::ControlModifier | Qt::AltModifier;
    // With a keycode, the code follows the place of the key and the characters follow the layout:
    // the German Z at 29 gives 0x10 together with z.
    const Case cases[] = {
        // X11 events carry the keycode (evdev + 8) and the layout's text.
        {"a on X11", Qt::Key_A, Qt::NoModifier, 38, "a", KeyPress{0, 0x00, "a"}},
        {"control-option-L on X11", Qt::Key_L, controlOption, 46, "\x0c", KeyPress{kControl | kOption, 37, "l"}},
        {"control-option-space on X11", Qt::Key_Space, controlOption, 65, " ", KeyPress{kControl | kOption, 49, " "}},
        {"shift-A on X11", Qt::Key_A, Qt::ShiftModifier, 38, "A", KeyPress{kShift, 0x00, "A"}},
        {"control-shift-1 keeps shift", Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier, 10, "!",
         KeyPress{kControl | kShift, 0x12, "!"}},
        {"German Z sits on the Y key", Qt::Key_Z, controlOption, 29, "\x1a", KeyPress{kControl | kOption, 0x10, "z"}},
        {"French é", Qt::Key_Eacute, Qt::MetaModifier, 11, QString::fromUtf8("é"),
         KeyPress{kCommand, 0x13, QString::fromUtf8("é")}},
        {"F5 on X11", Qt::Key_F5, Qt::NoModifier, 71, "", KeyPress{0, 96, std::nullopt}},
        {"super-return on X11", Qt::Key_Return, Qt::MetaModifier, 36, "\r", KeyPress{kCommand, 36, "\r"}},
        {"print screen is F13", Qt::Key_Print, Qt::NoModifier, 107, "", KeyPress{0, 105, std::nullopt}},
        {"keypad 1 on X11", Qt::Key_1, Qt::ControlModifier | Qt::KeypadModifier, 87, "1", KeyPress{kControl, 0x53, "1"}},
        {"unknown X11 key", Qt::Key_PowerOff, Qt::NoModifier, 124, "", std::nullopt},
        // Synthesized events (offscreen, tests) have no scan code; their Qt key decides.
        {"synthesized control-option-space", Qt::Key_Space, controlOption, 0, " ", KeyPress{kControl | kOption, 49, " "}},
        {"synthesized control-option-L", Qt::Key_L, controlOption, 0, "", KeyPress{kControl | kOption, 37, "l"}},
        {"synthesized command-7", Qt::Key_7, Qt::MetaModifier, 0, "7", KeyPress{kCommand, 0x1A, "7"}},
        {"synthesized command-&", Qt::Key_Ampersand, Qt::MetaModifier | Qt::ShiftModifier, 0, "",
         KeyPress{kCommand | kShift, 0x1A, "&"}},
        {"synthesized control-/", Qt::Key_Slash, Qt::ControlModifier, 0, "", KeyPress{kControl, 0x2C, "/"}},
        {"synthesized return", Qt::Key_Return, Qt::MetaModifier, 0, "", KeyPress{kCommand, 36, "\r"}},
        {"synthesized keypad enter", Qt::Key_Enter, Qt::KeypadModifier, 0, "", KeyPress{0, 0x4C, "\x03"}},
        {"synthesized keypad 1", Qt::Key_1, Qt::KeypadModifier | Qt::ControlModifier, 0, "", KeyPress{kControl, 0x53, "1"}},
        {"synthesized F1 with everything", Qt::Key_F1,
         Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier, 0, "",
         KeyPress{kControl | kOption | kShift | kCommand, 122, std::nullopt}},
        {"synthesized text wins without modifiers", Qt::Key_A, Qt::NoModifier, 0, QString::fromUtf8("å"),
         KeyPress{0, 0x00, QString::fromUtf8("å")}},
        {"synthesized unknown key", Qt::Key_LaunchMail, Qt::NoModifier, 0, "", std::nullopt},
    };
    for (const Case& c : cases) {
        // The keycode goes in as the native scan code. The native virtual key and native modifiers
        // stay 0, so no result can rest on them.
        const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, c.x11Keycode, 0, 0, c.text);
        EXPECT_EQ(KeyPress::from(event), c.expected) << c.name;
    }
}
