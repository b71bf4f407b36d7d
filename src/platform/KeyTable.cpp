#include "KeyTable.h"

#include <array>

namespace tessera {
namespace {

constexpr bool kKeypad = true;

// Columns: macOS virtual key code, evdev code (linux/input-event-codes.h), Qt keys, keypad.
// Rows are in macOS key code order; the rows after the first block add a second Linux key for
// a macOS key that already has one.
constexpr std::array kRows = std::to_array<KeyRow>({
    {0x00, 30, Qt::Key_A, 0, false},                               // A
    {0x01, 31, Qt::Key_S, 0, false},                               // S
    {0x02, 32, Qt::Key_D, 0, false},                               // D
    {0x03, 33, Qt::Key_F, 0, false},                               // F
    {0x04, 35, Qt::Key_H, 0, false},                               // H
    {0x05, 34, Qt::Key_G, 0, false},                               // G
    {0x06, 44, Qt::Key_Z, 0, false},                               // Z
    {0x07, 45, Qt::Key_X, 0, false},                               // X
    {0x08, 46, Qt::Key_C, 0, false},                               // C
    {0x09, 47, Qt::Key_V, 0, false},                               // V
    {0x0A, 86, Qt::Key_section, 0, false},                         // ISO key beside left Shift (KEY_102ND)
    {0x0B, 48, Qt::Key_B, 0, false},                               // B
    {0x0C, 16, Qt::Key_Q, 0, false},                               // Q
    {0x0D, 17, Qt::Key_W, 0, false},                               // W
    {0x0E, 18, Qt::Key_E, 0, false},                               // E
    {0x0F, 19, Qt::Key_R, 0, false},                               // R
    {0x10, 21, Qt::Key_Y, 0, false},                               // Y
    {0x11, 20, Qt::Key_T, 0, false},                               // T
    {0x12, 2, Qt::Key_1, Qt::Key_Exclam, false},                   // 1
    {0x13, 3, Qt::Key_2, Qt::Key_At, false},                       // 2
    {0x14, 4, Qt::Key_3, Qt::Key_NumberSign, false},               // 3
    {0x15, 5, Qt::Key_4, Qt::Key_Dollar, false},                   // 4
    {0x16, 7, Qt::Key_6, Qt::Key_AsciiCircum, false},              // 6
    {0x17, 6, Qt::Key_5, Qt::Key_Percent, false},                  // 5
    {0x18, 13, Qt::Key_Equal, Qt::Key_Plus, false},                // =
    {0x19, 10, Qt::Key_9, Qt::Key_ParenLeft, false},               // 9
    {0x1A, 8, Qt::Key_7, Qt::Key_Ampersand, false},                // 7
    {0x1B, 12, Qt::Key_Minus, Qt::Key_Underscore, false},          // -
    {0x1C, 9, Qt::Key_8, Qt::Key_Asterisk, false},                 // 8
    {0x1D, 11, Qt::Key_0, Qt::Key_ParenRight, false},              // 0
    {0x1E, 27, Qt::Key_BracketRight, Qt::Key_BraceRight, false},   // ]
    {0x1F, 24, Qt::Key_O, 0, false},                               // O
    {0x20, 22, Qt::Key_U, 0, false},                               // U
    {0x21, 26, Qt::Key_BracketLeft, Qt::Key_BraceLeft, false},     // [
    {0x22, 23, Qt::Key_I, 0, false},                               // I
    {0x23, 25, Qt::Key_P, 0, false},                               // P
    {0x24, 28, Qt::Key_Return, 0, false},                          // Return
    {0x25, 38, Qt::Key_L, 0, false},                               // L
    {0x26, 36, Qt::Key_J, 0, false},                               // J
    {0x27, 40, Qt::Key_Apostrophe, Qt::Key_QuoteDbl, false},       // '
    {0x28, 37, Qt::Key_K, 0, false},                               // K
    {0x29, 39, Qt::Key_Semicolon, Qt::Key_Colon, false},           // ;
    {0x2A, 43, Qt::Key_Backslash, Qt::Key_Bar, false},             // \ (ANSI), # beside Return (ISO)
    {0x2B, 51, Qt::Key_Comma, Qt::Key_Less, false},                // ,
    {0x2C, 53, Qt::Key_Slash, Qt::Key_Question, false},            // /
    {0x2D, 49, Qt::Key_N, 0, false},                               // N
    {0x2E, 50, Qt::Key_M, 0, false},                               // M
    {0x2F, 52, Qt::Key_Period, Qt::Key_Greater, false},            // .
    {0x30, 15, Qt::Key_Tab, Qt::Key_Backtab, false},               // Tab
    {0x31, 57, Qt::Key_Space, 0, false},                           // Space
    {0x32, 41, Qt::Key_QuoteLeft, Qt::Key_AsciiTilde, false},      // ` left of 1
    {0x33, 14, Qt::Key_Backspace, 0, false},                       // Delete (Backspace)
    {0x35, 1, Qt::Key_Escape, 0, false},                           // Escape
    {0x36, 126, Qt::Key_Super_R, 0, false},                        // right Command (right Super)
    {0x37, 125, Qt::Key_Meta, Qt::Key_Super_L, false},             // Command (left Super)
    {0x38, 42, Qt::Key_Shift, 0, false},                           // Shift
    {0x39, 58, Qt::Key_CapsLock, 0, false},                        // Caps Lock
    {0x3A, 56, Qt::Key_Alt, 0, false},                             // Option (left Alt)
    {0x3B, 29, Qt::Key_Control, 0, false},                         // Control
    {0x3C, 54, 0, 0, false},                                       // right Shift
    {0x3D, 100, Qt::Key_AltGr, 0, false},                          // right Option (right Alt)
    {0x3E, 97, 0, 0, false},                                       // right Control
    {0x3F, 464, 0, 0, false},                                      // fn (KEY_FN)
    {0x40, 187, Qt::Key_F17, 0, false},                            // F17
    {0x41, 83, Qt::Key_Period, Qt::Key_Comma, kKeypad},            // keypad .
    {0x43, 55, Qt::Key_Asterisk, 0, kKeypad},                      // keypad *
    {0x45, 78, Qt::Key_Plus, 0, kKeypad},                          // keypad +
    {0x47, 69, Qt::Key_NumLock, Qt::Key_Clear, false},             // keypad Clear (Num Lock)
    {0x48, 115, Qt::Key_VolumeUp, 0, false},                       // volume up
    {0x49, 114, Qt::Key_VolumeDown, 0, false},                     // volume down
    {0x4A, 113, Qt::Key_VolumeMute, 0, false},                     // mute
    {0x4B, 98, Qt::Key_Slash, 0, kKeypad},                         // keypad /
    {0x4C, 96, Qt::Key_Enter, 0, kKeypad},                         // keypad Enter
    {0x4E, 74, Qt::Key_Minus, 0, kKeypad},                         // keypad -
    {0x4F, 188, Qt::Key_F18, 0, false},                            // F18
    {0x50, 189, Qt::Key_F19, 0, false},                            // F19
    {0x51, 117, Qt::Key_Equal, 0, kKeypad},                        // keypad =
    {0x52, 82, Qt::Key_0, 0, kKeypad},                             // keypad 0
    {0x53, 79, Qt::Key_1, 0, kKeypad},                             // keypad 1
    {0x54, 80, Qt::Key_2, 0, kKeypad},                             // keypad 2
    {0x55, 81, Qt::Key_3, 0, kKeypad},                             // keypad 3
    {0x56, 75, Qt::Key_4, 0, kKeypad},                             // keypad 4
    {0x57, 76, Qt::Key_5, 0, kKeypad},                             // keypad 5
    {0x58, 77, Qt::Key_6, 0, kKeypad},                             // keypad 6
    {0x59, 71, Qt::Key_7, 0, kKeypad},                             // keypad 7
    {0x5A, 190, Qt::Key_F20, 0, false},                            // F20
    {0x5B, 72, Qt::Key_8, 0, kKeypad},                             // keypad 8
    {0x5C, 73, Qt::Key_9, 0, kKeypad},                             // keypad 9
    {0x5D, 124, Qt::Key_yen, 0, false},                            // JIS Yen
    {0x5E, 89, 0, 0, false},                                       // JIS underscore (KEY_RO)
    {0x5F, 121, 0, 0, kKeypad},                                    // JIS keypad comma (KEY_KPCOMMA)
    {0x60, 63, Qt::Key_F5, 0, false},                              // F5
    {0x61, 64, Qt::Key_F6, 0, false},                              // F6
    {0x62, 65, Qt::Key_F7, 0, false},                              // F7
    {0x63, 61, Qt::Key_F3, 0, false},                              // F3
    {0x64, 66, Qt::Key_F8, 0, false},                              // F8
    {0x65, 67, Qt::Key_F9, 0, false},                              // F9
    {0x66, 123, Qt::Key_Eisu_toggle, 0, false},                    // JIS Eisu (KEY_HANJA, HID Lang2)
    {0x67, 87, Qt::Key_F11, 0, false},                             // F11
    {0x68, 122, Qt::Key_Kana_Lock, 0, false},                      // JIS Kana (KEY_HANGEUL, HID Lang1)
    {0x69, 183, Qt::Key_F13, 0, false},                            // F13
    {0x6A, 186, Qt::Key_F16, 0, false},                            // F16
    {0x6B, 184, Qt::Key_F14, 0, false},                            // F14
    {0x6D, 68, Qt::Key_F10, 0, false},                             // F10
    {0x6E, 127, Qt::Key_Menu, 0, false},                           // context menu (KEY_COMPOSE)
    {0x6F, 88, Qt::Key_F12, 0, false},                             // F12
    {0x71, 185, Qt::Key_F15, 0, false},                            // F15
    {0x72, 110, Qt::Key_Insert, 0, false},                         // Help (Insert)
    {0x73, 102, Qt::Key_Home, 0, false},                           // Home
    {0x74, 104, Qt::Key_PageUp, 0, false},                         // Page Up
    {0x75, 111, Qt::Key_Delete, 0, false},                         // forward Delete
    {0x76, 62, Qt::Key_F4, 0, false},                              // F4
    {0x77, 107, Qt::Key_End, 0, false},                            // End
    {0x78, 60, Qt::Key_F2, 0, false},                              // F2
    {0x79, 109, Qt::Key_PageDown, 0, false},                       // Page Down
    {0x7A, 59, Qt::Key_F1, 0, false},                              // F1
    {0x7B, 105, Qt::Key_Left, 0, false},                           // left arrow
    {0x7C, 106, Qt::Key_Right, 0, false},                          // right arrow
    {0x7D, 108, Qt::Key_Down, 0, false},                           // down arrow
    {0x7E, 103, Qt::Key_Up, 0, false},                             // up arrow

    // Second Linux keys in the place of a Mac key.
    {0x69, 99, Qt::Key_Print, Qt::Key_SysReq, false},              // Print Screen (KEY_SYSRQ) as F13
    {0x6B, 70, Qt::Key_ScrollLock, 0, false},                      // Scroll Lock as F14
    {0x71, 119, Qt::Key_Pause, 0, false},                          // Pause as F15
    {0x72, 138, Qt::Key_Help, 0, false},                           // Help (KEY_HELP)
    {0x66, 94, Qt::Key_Muhenkan, 0, false},                        // PC JIS Muhenkan, left of Space, as Eisu
    {0x68, 92, Qt::Key_Henkan, 0, false},                          // PC JIS Henkan, right of Space, as Kana
});

constexpr quint32 kMaxX11Keycode = 255;

}

std::span<const KeyRow> KeyTable::rows()
{
    return kRows;
}

std::optional<quint16> KeyTable::macKeyForEvdev(quint32 evdev)
{
    for (const KeyRow& row : kRows) {
        if (row.evdev == evdev)
            return row.macKey;
    }
    return std::nullopt;
}

std::optional<quint16> KeyTable::macKeyForX11Keycode(quint32 keycode)
{
    if (keycode < kX11KeycodeOffset)
        return std::nullopt;
    return macKeyForEvdev(keycode - kX11KeycodeOffset);
}

QList<quint32> KeyTable::x11KeycodesForMacKey(quint16 macKey)
{
    QList<quint32> keycodes;
    for (const KeyRow& row : kRows) {
        const quint32 keycode = row.evdev + kX11KeycodeOffset;
        if (row.macKey == macKey && keycode <= kMaxX11Keycode)
            keycodes.append(keycode);
    }
    return keycodes;
}

std::optional<quint16> KeyTable::macKeyForQtKey(int qtKey, bool keypad)
{
    if (qtKey == 0)
        return std::nullopt;
    // First a key on the side the event names (keypad or not), then any key.
    for (const bool sameSide : {true, false}) {
        for (const KeyRow& row : kRows) {
            if ((row.qtKey == qtKey || row.qtAlternate == qtKey) && (!sameSide || row.keypad == keypad))
                return row.macKey;
        }
    }
    return std::nullopt;
}

std::optional<QString> KeyTable::charactersForQtKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Return: return QStringLiteral("\r");
    case Qt::Key_Enter: return QStringLiteral("\x03");
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return QStringLiteral("\t");
    case Qt::Key_Backspace: return QStringLiteral("\x7f");
    case Qt::Key_Escape: return QStringLiteral("\x1b");
    default: break;
    }
    // Below Qt::Key_Escape, Qt keys of characters are their Unicode code points, letters in upper case.
    const auto point = static_cast<char32_t>(qtKey);
    if (qtKey < 0x20 || qtKey >= Qt::Key_Escape || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)
        || (point >= 0x7F && point < 0xA0))
        return std::nullopt;
    return QString::fromUcs4(&point, 1).toLower();
}

quint32 KeyTable::eventFlagsForQt(Qt::KeyboardModifiers modifiers)
{
    quint32 flags = 0;
    if (modifiers & Qt::ControlModifier)
        flags |= EventFlag::kControl;
    if (modifiers & Qt::AltModifier)
        flags |= EventFlag::kOption;
    if (modifiers & Qt::ShiftModifier)
        flags |= EventFlag::kShift;
    if (modifiers & Qt::MetaModifier)
        flags |= EventFlag::kCommand;
    return flags;
}

quint32 KeyTable::inAppFlagsForQt(Qt::KeyboardModifiers modifiers)
{
    quint32 flags = 0;
    if (modifiers & Qt::ControlModifier)
        flags |= EventFlag::kCommand;
    if (modifiers & Qt::AltModifier)
        flags |= EventFlag::kOption;
    if (modifiers & Qt::ShiftModifier)
        flags |= EventFlag::kShift;
    if (modifiers & Qt::MetaModifier)
        flags |= EventFlag::kControl;
    return flags;
}

namespace {

struct ModifierPair {
    quint32 carbon;
    quint32 x11;
};

constexpr std::array kModifierPairs = {
    ModifierPair{CarbonModifier::kControl, X11Modifier::kControl},
    ModifierPair{CarbonModifier::kOption, X11Modifier::kMod1},
    ModifierPair{CarbonModifier::kShift, X11Modifier::kShift},
    ModifierPair{CarbonModifier::kCommand, X11Modifier::kMod4},
};

}

quint32 KeyTable::x11ModifiersForCarbon(quint32 carbon)
{
    quint32 x11 = 0;
    for (const ModifierPair& pair : kModifierPairs) {
        if (carbon & pair.carbon)
            x11 |= pair.x11;
    }
    return x11;
}

quint32 KeyTable::carbonModifiersForX11(quint32 x11)
{
    quint32 carbon = 0;
    for (const ModifierPair& pair : kModifierPairs) {
        if (x11 & pair.x11)
            carbon |= pair.carbon;
    }
    return carbon;
}

}
