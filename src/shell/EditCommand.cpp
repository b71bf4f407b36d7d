/*
 * Finds the widget an edit command is meant for and carries the command out on it. target()
 * follows the keyboard focus, canPerform() tells whether a command applies at the moment, and
 * perform() asks that again before it acts, so a caller may pass a state that has changed since.
 * Both look for a line edit first, then for a QTextEdit, then for a QPlainTextEdit, and must keep
 * to the same kinds. Other widgets are refused.
 */
#include "shell/EditCommand.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace tessera::EditCommands {
namespace {

bool clipboardHasText()
{
    // The clipboard can return no data at all, hence the test of the pointer.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}

// The line edit a widget edits with: itself, or the field of a spin or combo box.
QLineEdit* lineEdit(const QWidget* widget)
{
    // The cast drops const so that canPerform(), which only reads, and perform(), which edits, can
    // share this lookup.
    if (auto* field = qobject_cast<QLineEdit*>(const_cast<QWidget*>(widget)))
        return field;
    // A combo box that is not editable has no line edit. The null returned then makes canPerform()
    // refuse the command.
    if (auto* combo = qobject_cast<const QComboBox*>(widget))
        return combo->lineEdit();
    if (qobject_cast<const QAbstractSpinBox*>(widget))
        return widget->findChild<QLineEdit*>();
    return nullptr;
}

bool canPerformLine(const QLineEdit& field, EditCommand command)
{
    // A read-only field still allows copy and select all, but none of the commands that alter its
    // text.
    const bool writable = !field.isReadOnly();
    // A password field never hands its text out.
    const bool readable = field.echoMode() == QLineEdit::Normal;
    switch (command) {
    case EditCommand::undo: return writable && field.isUndoAvailable();
    case EditCommand::redo: return writable && field.isRedoAvailable();
    case EditCommand::cut: return writable && readable && field.hasSelectedText();
    case EditCommand::copy: return readable && field.hasSelectedText();
    case EditCommand::paste: return writable && clipboardHasText();
    case EditCommand::selectAll: return !field.text().isEmpty();
    }
    // Reached only by a value outside the enumerators; the switch has no default, so a compiler
    // can warn when a new command is not handled.
    return false;
}

// QTextEdit and QPlainTextEdit share these calls, not a base class.
template <typename Editor>
bool canPerformText(const Editor& editor, EditCommand command)
{
    const bool writable = !editor.isReadOnly();
    const bool selection = editor.textCursor().hasSelection();
    switch (command) {
    case EditCommand::undo: return writable && editor.document()->isUndoAvailable();
    case EditCommand::redo: return writable && editor.document()->isRedoAvailable();
    case EditCommand::cut: return writable && selection;
    case EditCommand::copy: return selection;
    // The editor judges the clipboard itself, as it may accept more than plain text.
    case EditCommand::paste: return writable && editor.canPaste();
    case EditCommand::selectAll: return !editor.document()->isEmpty();
    }
    return false;
}

// The line edit and both text edits share these calls, not a base class.
template <typename Editor>
void performOn(Editor& editor, EditCommand command)
{
    // Nothing is checked here; perform() has already asked canPerform().
    switch (command) {
    case EditCommand::undo: editor.undo(); break;
    case EditCommand::redo: editor.redo(); break;
    case EditCommand::cut: editor.cut(); break;
    case EditCommand::copy: editor.copy(); break;
    case EditCommand::paste: editor.paste(); break;
    case EditCommand::selectAll: editor.selectAll(); break;
    }
}

}

// The widget that has the keyboard. For widgets embedded in a graphics scene the application
// reports the view as focused, so the search goes on through the scene's focus item to the
// embedded widget. Where a step finds nothing, the focused widget itself is returned, which may be
// null.
QWidget* target()
{
    QWidget* focus = QApplication::focusWidget();
    auto* view = qobject_cast<QGraphicsView*>(focus);
    if (!view || !view->scene())
        return focus;
    QGraphicsItem* item = view->scene()->focusItem();
    // A QGraphicsItem is no QObject, so qobject_cast cannot start from it. isWidget() has to come
    // first, as it makes the static_cast valid.
    auto* proxy = item && item->isWidget() ? qobject_cast<QGraphicsProxyWidget*>(static_cast<QGraphicsWidget*>(item)) : nullptr;
    if (!proxy || !proxy->widget())
        return focus;
    // The embedded widget may be a container: its focused child is preferred, and the container
    // stands in when no child has the focus.
    QWidget* inner = proxy->widget()->focusWidget();
    return inner ? inner : proxy->widget();
}

bool canPerform(const QWidget* widget, EditCommand command)
{
    // Takes null too, so the result of target() can be passed on as it is.
    if (!widget || !widget->isEnabled())
        return false;
    if (const QLineEdit* field = lineEdit(widget))
        return canPerformLine(*field, command);
    if (auto* editor = qobject_cast<const QTextEdit*>(widget))
        return canPerformText(*editor, command);
    if (auto* editor = qobject_cast<const QPlainTextEdit*>(widget))
        return canPerformText(*editor, command);
    return false;
}

void perform(QWidget* widget, EditCommand command)
{
    // A command that does not apply is dropped silently. After this test one of the branches below
    // matches.
    if (!canPerform(widget, command))
        return;
    if (QLineEdit* field = lineEdit(widget))
        performOn(*field, command);
    else if (auto* editor = qobject_cast<QTextEdit*>(widget))
        performOn(*editor, command);
    else if (auto* editor = qobject_cast<QPlainTextEdit*>(widget))
        performOn(*editor, command);
}

}
