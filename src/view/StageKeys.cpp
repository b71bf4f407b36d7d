// The stage's keyboard commands: what `intercept` consumes before the focused field sees a key,
// the step back of Escape, the keyboard selection, and editing mode held by the Option key.
#include "Stage.h"

#include "library/Library.h"
#include "model/Language.h"
#include "platform/KeyPress.h"
#include "platform/KeyTable.h"
#include "view/FolderNameField.h"
#include "view/LauncherActions.h"
#include "view/QueryBar.h"
#include "view/TileView.h"

#include <QGraphicsProxyWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QNativeGestureEvent>

#include <algorithm>

namespace tessera {
namespace {

// Keys by position, named after a US keyboard.
namespace Key {
constexpr quint16 kF = 3;
constexpr quint16 kZ = 6;
constexpr quint16 kW = 13;
constexpr quint16 kR = 15;
constexpr quint16 kReturn = 36;
constexpr quint16 kComma = 43;
constexpr quint16 kTab = 48;
constexpr quint16 kDelete = 51;
constexpr quint16 kEscape = 53;
constexpr quint16 kLeftOption = 58;
constexpr quint16 kRightOption = 61;
constexpr quint16 kEnter = 76;
constexpr quint16 kHome = 115;
constexpr quint16 kPageUp = 116;
constexpr quint16 kForwardDelete = 117;
constexpr quint16 kEnd = 119;
constexpr quint16 kF2 = 120;
constexpr quint16 kPageDown = 121;
constexpr quint16 kLeft = 123;
constexpr quint16 kRight = 124;
constexpr quint16 kDown = 125;
constexpr quint16 kUp = 126;
}

// Masking with these four drops other flag bits, so the test for Option alone in
// `modifiersChanged` is an exact comparison.
constexpr quint32 kModifierFlags = EventFlag::kShift | EventFlag::kControl | EventFlag::kOption | EventFlag::kCommand;

// `intercept` keeps these keys away from `keyDown`: holding one is a change of state, not a
// command.
bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R: return true;
    default: return false;
    }
}

// Text that a key types into a field: not empty, not only control characters (Qt gives those
// for Tab, Backspace, Escape and Control chords), and none of the private range that function
// and navigation keys use.
bool types(const QString& text)
{
    if (text.isEmpty())
        return false;
    bool printable = false;
    // Whole code points are judged, so a character outside the basic plane counts once and not as
    // two surrogates.
    for (const char32_t point : text.toUcs4()) {
        if (point >= 0xF700 && point <= 0xF8FF)
            return false;
        if (QChar::category(point) != QChar::Other_Control)
            printable = true;
    }
    return printable;
}

}

// Qt sends a ShortcutOverride ahead of the KeyPress for the same key. Commands run on the first;
// `m_consumedKey` carries the outcome to the second, so that a consumed key does not reach the
// focused field as well.
bool Stage::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        auto* key = static_cast<QKeyEvent*>(event);
        // A key left over from an override whose press never came must not swallow a later press.
        m_consumedKey.reset();
        if (intercept(*key)) {
            // Accepted, the key skips the shortcuts and comes back as a key press, which goes no further.
            key->accept();
            m_consumedKey = key->key();
            return true;
        }
        break;
    }
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (m_consumedKey == key->key()) {
            m_consumedKey.reset();
            key->accept();
            return true;
        }
        m_consumedKey.reset();
        // For a press `intercept` only tracks modifiers and returns false, so the result is not
        // needed and the view still gets the event.
        intercept(*key);
        break;
    }
    // Releases matter for the Option key alone: letting go of it can end editing mode.
    case QEvent::KeyRelease: intercept(*static_cast<QKeyEvent*>(event)); break;
    case QEvent::NativeGesture:
        event->accept();
        nativeGesture(*static_cast<QNativeGestureEvent*>(event));
        return true;
    default: break;
    }
    return QGraphicsView::event(event);
}

// True means the key is consumed. With a menu or dialog up nothing is, and modifiers are not
// tracked either.
bool Stage::intercept(const QKeyEvent& event)
{
    if (m_hasMenu || m_dialog)
        return false;
    if (isModifierKey(event.key())) {
        // Modifiers are followed on press and release but not on the override, which would handle
        // one press twice.
        if (event.type() == QEvent::KeyPress || event.type() == QEvent::KeyRelease)
            modifiersChanged(event);
        return false;
    }
    if (event.type() != QEvent::ShortcutOverride)
        return false;
    return keyDown(event);
}

bool Stage::composing() const
{
    return (m_search->hasFieldEditor() && m_search->composing()) || (titleHasFieldEditor() && m_folderTitle->composing());
}

// Goes from the most specific state to the most general: composition or drag, Escape, a rename,
// Command chords, plain keys, then typing. False lets the key travel on to the focused field.
bool Stage::keyDown(const QKeyEvent& event)
{
    // During composition even Escape and Return belong to the input method, so this test comes
    // before theirs.
    if (composing() || m_drag)
        return false;
    // Brings the flag into line with the field: if the open folder's title is being edited, the
    // tests below must treat it as a rename.
    if (m_folderID && titleHasFieldEditor())
        m_renaming = true;
    const std::optional<KeyPress> press = KeyPress::from(event);
    const quint32 flags = KeyTable::inAppFlagsForQt(event.modifiers()) & kModifierFlags;
    // Comes before the rename test, which would otherwise pass Escape on to the title field, and
    // applies whatever modifiers are held.
    if (press && press->keyCode == Key::kEscape) {
        escapeStep();
        return true;
    }
    // Only Return and Enter are taken from a rename; arrows, Delete and Command chords stay with
    // the title field.
    if (m_renaming) {
        if (!press || (press->keyCode != Key::kReturn && press->keyCode != Key::kEnter))
            return false;
        finishRename(RenameEnd::commit);
        return true;
    }
    // A Command chord ends here even when unknown, so it never moves the selection or starts a
    // search.
    if (flags & EventFlag::kCommand)
        return press && commandKey(press->keyCode, flags);
    // A key without a position of ours can still type.
    if (press && plainKey(press->keyCode, flags))
        return true;
    // `typed` moves the focus during the override, before the press is delivered; returning false
    // then lets the character land in the search field.
    typed(event, flags);
    return false;
}

bool Stage::commandKey(quint16 code, quint32 flags)
{
    Board* board = activeBoard();
    // Left and Right follow the reading direction: in a right-to-left layout, Command-Left on page
    // 2 asks for 2 - (-1) = page 3.
    const int step = rightToLeft() ? -1 : 1;
    switch (code) {
    case Key::kF:
        closeFolder(Board::Pace::animated);
        focusSearch();
        // With the old query selected, the next character typed replaces it.
        m_search->editor()->selectAll();
        return true;
    case Key::kZ:
        // The field undoes its own typing.
        if (isSearching())
            return false;
        if (flags & EventFlag::kShift)
            m_library.redo();
        else
            m_library.undo();
        return true;
    case Key::kW: escapeStep(); return true;
    case Key::kR:
        m_icons.reset();
        m_library.refresh(Library::Refresh::manual);
        notice(m_library.file().settings.language(Message::refreshing));
        return true;
    case Key::kReturn:
        // With no selection, no entry for it or no host, nothing is shown, but the key is still
        // consumed.
        if (const std::optional<QString>& selected = board->activeID())
            if (const std::optional<AppEntry> found = entry(*selected))
                if (LauncherActions* host = this->host())
                    host->showInFinder(*found);
        return true;
    case Key::kComma:
        if (LauncherActions* host = this->host())
            host->showSettings();
        return true;
    case Key::kLeft: pageTo(board->page() - step, Input::keyboard); return true;
    case Key::kRight: pageTo(board->page() + step, Input::keyboard); return true;
    default: return false;
    }
}

// Shift is read for Tab alone; the other keys here act the same with Shift, Control or Option
// held. False hands the key to `typed`.
bool Stage::plainKey(quint16 code, quint32 flags)
{
    Board* board = activeBoard();
    const int step = rightToLeft() ? -1 : 1;
    const int columns = int(m_library.file().layout.size.columns);
    switch (code) {
    case Key::kReturn:
    case Key::kEnter: submit(); return true;
    case Key::kTab: moveFocus(flags & EventFlag::kShift ? -1 : 1); return true;
    case Key::kDelete:
    case Key::kForwardDelete: {
        // The field deletes its own text.
        if (isSearching())
            return false;
        const std::optional<QString>& selected = board->activeID();
        // Removal needs both editing mode and a selected tile with a view, and wins over closing
        // the folder. If neither applies, the key is consumed without effect.
        if (TileView* view = selected ? board->view(*selected) : nullptr; m_editing && view) {
            if (LauncherActions* host = this->host())
                host->confirmRemoval(view->tile());
        } else if (m_folderID) {
            closeFolder(Board::Pace::animated);
        }
        return true;
    }
    // Home, End and the page keys count in page order, so unlike the arrows they ignore the
    // reading direction.
    case Key::kHome: pageTo(0, Input::keyboard); return true;
    case Key::kPageUp: pageTo(board->page() - 1, Input::keyboard); return true;
    case Key::kEnd: pageTo(int(board->pages().size()) - 1, Input::keyboard); return true;
    case Key::kPageDown: pageTo(board->page() + 1, Input::keyboard); return true;
    case Key::kF2: {
        if (m_folderID) {
            beginRename();
            return true;
        }
        // No folder is open at this point, so the main board is the one to search.
        const std::optional<QString>& selected = m_board->activeID();
        const QList<Tile> tiles = m_board->current();
        const auto tile = std::find_if(tiles.begin(), tiles.end(), [&](const Tile& t) { return t.id == selected; });
        // An empty selection equals no tile's id, so both a missing and an outdated selection end
        // here.
        if (!selected || tile == tiles.end())
            return true;
        if (tile->isFolder())
            openFolder(*tile, Input::pointer, Rename::start);
        else if (LauncherActions* host = this->host())
            host->editAlias(*tile);
        return true;
    }
    case Key::kLeft: moveFocus(-step); return true;
    case Key::kRight: moveFocus(step); return true;
    case Key::kDown: moveFocus(columns); return true;
    case Key::kUp: moveFocus(-columns); return true;
    default: return false;
    }
}

// Typing from anywhere starts or extends a search: the key goes on to the search field.
void Stage::typed(const QKeyEvent& event, quint32 flags)
{
    // Control chords are not typing. Option is let through, since it can take part in entering a
    // character.
    if (flags & EventFlag::kControl)
        return;
    if (!types(event.text()))
        return;
    closeFolder(Board::Pace::animated);
    setEditing(false);
    focusSearch();
}

void Stage::modifiersChanged(const QKeyEvent& event)
{
    const quint32 flags = KeyTable::inAppFlagsForQt(event.modifiers()) & kModifierFlags;
    const std::optional<KeyPress> press = KeyPress::from(event);
    const bool optionKey = press && (press->keyCode == Key::kLeftOption || press->keyCode == Key::kRightOption);
    // Option must be the only modifier down and also the key that changed: letting go of Shift
    // while Option stays down does not start editing mode.
    if (flags == EventFlag::kOption && optionKey) {
        // Option has other uses while text is entered or a tile dragged, and editing mode that is
        // already on must not be marked as held by Option.
        if (m_renaming || isSearching() || m_editing || m_drag)
            return;
        setEditing(true);
        m_optionHeld = true;
        return;
    }
    // Editing mode that Option started ends when Option is let go; a long press's stays.
    if ((flags & EventFlag::kOption) || !m_optionHeld)
        return;
    setEditing(false);
}

// Undoes one layer per call, innermost first, and dismisses the launcher only when none is left.
// Escape while editing inside an open folder ends editing; the next one closes the folder.
// Command-W takes the same path.
void Stage::escapeStep()
{
    if (m_renaming) {
        finishRename(RenameEnd::cancel);
        return;
    }
    if (m_editing) {
        setEditing(false);
        return;
    }
    if (m_folderID) {
        closeFolder(Board::Pace::animated);
        return;
    }
    // Any characters count, white space too.
    if (!m_search->text().isEmpty()) {
        m_search->reset(false);
        return;
    }
    if (LauncherActions* host = this->host())
        host->dismiss(LauncherActions::Dismissal::animated);
}

// Moves the selection by `delta` places in reading order: 1 or -1 for a neighbour, plus or minus
// the column count for a row. Past either end of a page it turns to the adjacent one; at the outer
// pages it stops at the first or last tile.
void Stage::moveFocus(int delta)
{
    Board* board = activeBoard();
    const QList<QList<Tile>>& pages = board->pages();
    const int page = board->page();
    if (page < 0 || page >= pages.size() || pages.at(page).isEmpty())
        return;
    const QList<Tile>& tiles = pages.at(page);
    const int count = int(tiles.size());
    const std::optional<QString>& selected = board->activeID();
    const auto found = std::find_if(tiles.begin(), tiles.end(), [&](const Tile& tile) { return tile.id == selected; });
    // A selection that is absent or on another page starts afresh, at the end the movement comes
    // from.
    if (found == tiles.end()) {
        board->setActiveID(delta >= 0 ? tiles.first().id : tiles.last().id);
        return;
    }
    const int index = int(found - tiles.begin());
    const int target = index + delta;
    // At least 1, because the column arithmetic below divides by it.
    const int columns = std::max(int(m_library.file().layout.size.columns), 1);
    if (target >= 0 && target < count) {
        board->setActiveID(tiles.at(target).id);
        return;
    }
    if (target >= count) {
        // With 3 columns and 8 tiles on the last page, Down from index 6 aims at 9 and settles on
        // 7.
        if (page + 1 >= pages.size()) {
            board->setActiveID(tiles.last().id);
            return;
        }
        const QList<Tile>& next = pages.at(page + 1);
        if (next.isEmpty())
            return;
        // Down a row keeps the column, clamped to the last tile.
        const int landing = delta == 1 ? 0 : std::min(index % columns, int(next.size()) - 1);
        // With 5 columns, Down from index 13 of 15 is in column 3; a next page of 2 tiles clamps
        // that to index 1.
        board->turn(page + 1, next.at(landing).id, Board::Pace::animated);
        return;
    }
    if (page == 0) {
        board->setActiveID(tiles.first().id);
        return;
    }
    const QList<Tile>& previous = pages.at(page - 1);
    // An empty page before this one has nothing to select: the selection stays.
    if (previous.isEmpty())
        return;
    // Going up past the top means `index` is in the first row, so it is itself the column. With 5
    // columns and 12 tiles on the previous page, the last row starts at 11 / 5 * 5 = 10; column 1
    // lands on 11, and column 3 is clamped to 11 too.
    const int last = int(previous.size()) - 1;
    // Up a row keeps the column, in that page's last row.
    const int landing = delta == -1 ? last : std::min(last / columns * columns + index, last);
    board->turn(page - 1, previous.at(landing).id, Board::Pace::animated);
}

}
