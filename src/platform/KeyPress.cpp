#include "KeyPress.h"

#include "KeyTable.h"

#include <QKeyEvent>

namespace tessera {
namespace {

constexpr Qt::KeyboardModifiers kTextChangingModifiers =
    Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::ShiftModifier;

// With no modifier held the event's text is what the key types. Otherwise the text may be
// changed (Control gives control characters), so the characters come from the Qt key, which on
// X11 reflects the layout and Shift but not Control, Alt or Super. Qt names a letter by its
// upper case whether Shift is held or not; Shift decides the case here, one letter for one.
std::optional<QString> unmodifiedCharacters(const QKeyEvent& event)
{
    if (!(event.modifiers() & kTextChangingModifiers) && !event.text().isEmpty())
        return event.text();
    std::optional<QString> characters = KeyTable::charactersForQtKey(event.key());
    if (characters && (event.modifiers() & Qt::ShiftModifier)) {
        for (QChar& c : *characters)
            c = c.toUpper();
    }
    return characters;
}

}

std::optional<KeyPress> KeyPress::from(const QKeyEvent& event)
{
    const bool keypad = event.modifiers() & Qt::KeypadModifier;
    const std::optional<quint16> keyCode = event.nativeScanCode() != 0
        ? KeyTable::macKeyForX11Keycode(event.nativeScanCode())
        : KeyTable::macKeyForQtKey(event.key(), keypad);
    if (!keyCode)
        return std::nullopt;
    return KeyPress{KeyTable::eventFlagsForQt(event.modifiers()), *keyCode, unmodifiedCharacters(event)};
}

}
