#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <Qt>

#include <optional>
#include <span>

namespace tessera {

// macOS virtual key codes (ANSI positions) that the program names.
namespace MacKey {
inline constexpr quint16 kA = 0x00;
inline constexpr quint16 kL = 0x25;
inline constexpr quint16 kSeven = 0x1A;
inline constexpr quint16 kSlash = 0x2C;
inline constexpr quint16 kReturn = 0x24;
inline constexpr quint16 kTab = 0x30;
inline constexpr quint16 kSpace = 0x31;
inline constexpr quint16 kEscape = 0x35;
inline constexpr quint16 kF1 = 0x7A;
inline constexpr quint16 kF4 = 0x76;
inline constexpr quint16 kF5 = 0x60;
inline constexpr quint16 kF13 = 0x69;
}

// Modifier bits of a key event as macOS reports them.
namespace EventFlag {
inline constexpr quint32 kShift = 0x20000;
inline constexpr quint32 kControl = 0x40000;
inline constexpr quint32 kOption = 0x80000;
inline constexpr quint32 kCommand = 0x100000;
}

// The Carbon modifier mask that stored shortcuts carry.
namespace CarbonModifier {
inline constexpr quint32 kCommand = 0x100;
inline constexpr quint32 kShift = 0x200;
inline constexpr quint32 kOption = 0x800;
inline constexpr quint32 kControl = 0x1000;
}

// The X11 core modifier masks (X.h) that key grabs use.
namespace X11Modifier {
inline constexpr quint32 kShift = 1 << 0;   // ShiftMask
inline constexpr quint32 kLock = 1 << 1;    // LockMask (Caps Lock)
inline constexpr quint32 kControl = 1 << 2; // ControlMask
inline constexpr quint32 kMod1 = 1 << 3;    // Mod1Mask (Alt)
inline constexpr quint32 kMod2 = 1 << 4;    // Mod2Mask (Num Lock)
inline constexpr quint32 kMod4 = 1 << 6;    // Mod4Mask (Super)
}

// One physical key: its macOS virtual key code, its Linux evdev code and the Qt keys it gives
// on a US layout (plain and shifted, or another name of the same key).
struct KeyRow {
    quint16 macKey;
    quint16 evdev;
    int qtKey;       // 0: none
    int qtAlternate; // 0: none
    bool keypad;     // the key is on the numeric keypad
};

// The one table between the keys of a Linux keyboard and macOS virtual key codes, by physical
// position. The PC keys that have no Mac key of their own map to the Mac key in their place:
// Insert to Help, Num Lock to Clear, Print Screen / Scroll Lock / Pause to F13 / F14 / F15.
// Left Alt and Super map to Option and Command as macOS maps a PC keyboard.
class KeyTable {
public:
    // X11 (and xkb) keycodes are the evdev codes plus 8.
    static constexpr quint32 kX11KeycodeOffset = 8;

    // Every row; the first row of a macOS key is its primary Linux key.
    static std::span<const KeyRow> rows();

    [[nodiscard]] static std::optional<quint16> macKeyForEvdev(quint32 evdev);
    [[nodiscard]] static std::optional<quint16> macKeyForX11Keycode(quint32 keycode);

    // The X11 keycodes of a macOS key, primary first: a grab takes all of them.
    static QList<quint32> x11KeycodesForMacKey(quint16 macKey);

    // For key events that carry no scan code (synthesized, offscreen): the key of a US layout
    // that gives this Qt key; `keypad` prefers keys of the numeric keypad.
    [[nodiscard]] static std::optional<quint16> macKeyForQtKey(int qtKey, bool keypad);

    // The characters a key gives on its own (no modifier), by its Qt key: letters in lower case,
    // digits and punctuation as they are, Return "\r", Enter "\x03", Tab "\t", Backspace "\x7f",
    // Escape "\x1b"; nothing for keys without characters (arrows, function keys, modifiers).
    [[nodiscard]] static std::optional<QString> charactersForQtKey(int qtKey);

    // Qt modifiers to macOS event flags. On X11 Qt reports Control as Ctrl, Mod1 as Alt and
    // Super as Meta, with no swap (Qt swaps Ctrl and Meta only on macOS): Ctrl is control, Alt
    // is option, Shift is shift and Meta (the Super key) is command, as a PC keyboard on a Mac.
    static quint32 eventFlagsForQt(Qt::KeyboardModifiers modifiers);
    // Qt modifiers to macOS event flags inside the program, where the keys are meant as a PC
    // keyboard's own commands: Ctrl is command, Alt is option, Shift is shift and Meta (Super)
    // is control. AltGr is no modifier here. Global shortcuts keep `eventFlagsForQt`.
    static quint32 inAppFlagsForQt(Qt::KeyboardModifiers modifiers);

    // Carbon mask <-> X11 mask: control <-> ControlMask, option <-> Mod1Mask, shift <-> ShiftMask,
    // command <-> Mod4Mask. Other bits (Caps Lock, Num Lock) are dropped.
    static quint32 x11ModifiersForCarbon(quint32 carbon);
    static quint32 carbonModifiersForX11(quint32 x11);
};

}
