#pragma once

class QWidget;

namespace tessera {

// The standard editing commands of the main menu. They go to the widget with the keyboard focus,
// and only a widget that can do them now enables them.
enum class EditCommand { undo, redo, cut, copy, paste, selectAll };

namespace EditCommands {

// The widget the commands go to: the focus widget, or inside a graphics view the widget of its
// scene's focused item; none without one.
QWidget* target();

// Whether the widget can do the command now: a text field with something to undo, a selection
// to copy, text on the clipboard to paste. False for widgets that edit no text.
bool canPerform(const QWidget* widget, EditCommand command);

// Does the command when the widget can.
void perform(QWidget* widget, EditCommand command);

}

}
