// What assistive technology sees of the stage: the search field and its clear button, the gear,
// the current page's tiles and the page dots' buttons; with a folder open, its title, its tiles
// and its dots instead.
#include "Stage.h"

#include "view/Dots.h"
#include "view/FolderNameField.h"
#include "view/GlyphButton.h"
#include "view/ItemAccessible.h"
#include "view/QueryBar.h"
#include "view/TileView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QLineEdit>

namespace tessera {
namespace {

// One of the invisible buttons over the page dots. It has no object of its own: the stage's
// interface registers it and deletes it.
class DotButton final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // The tag is an index into the `buttons()` of the dots and also the page number: `selectPage`
    // takes it and `page()` is compared with it.
    DotButton(Dots* dots, int tag, QAccessibleInterface* parent) : m_dots(dots), m_tag(tag), m_parent(parent) {}

    // Tested on every query, because a client can keep a button after its page or the dots
    // themselves are gone. With three buttons left, tag 2 is valid and tag 3 is not, until a
    // fourth button returns. The methods below test it before they read the list, where an index
    // past the end is an error.
    bool isValid() const override { return m_dots && m_tag < m_dots->buttons().size(); }
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return m_parent; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override
    {
        return isValid() && kind == QAccessible::Name ? m_dots->buttons().at(m_tag).label : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        // An invalid button has an empty rectangle, so the hit test in `Accessible::childAt`
        // cannot land on it.
        return isValid() ? ItemAccessible::screenRect(*m_dots, m_dots->buttons().at(m_tag).frame) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        // The order matters: an invalid button counts as invisible before `m_dots`, which may be
        // null by then, is read.
        state.invisible = !isValid() || !m_dots->isVisible();
        state.selected = isValid() && m_dots->page() == m_tag;
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast to the base has to come before the conversion to `void*`: the two bases lie at
        // different addresses in the object, and a plain `this` would be read as the wrong one.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& name) override
    {
        if (isValid() && name == pressAction())
            m_dots->selectPage(m_tag);
    }

private:
    QPointer<Dots> m_dots;
    int m_tag;
    // A plain pointer is enough, since the parent's destructor deletes its buttons.
    QAccessibleInterface* m_parent;
};

}

// Builds its list of children afresh for each question, so the answers follow the stage without
// any notice of change. Only the dot buttons are kept between calls.
class Stage::Accessible final : public QAccessibleWidget {
public:
    explicit Accessible(Stage* stage) : QAccessibleWidget(stage, QAccessible::Pane), m_stage(stage) {}

    ~Accessible() override
    {
        for (const QAccessible::Id id : std::as_const(m_buttons))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return int(children().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const QList<QAccessibleInterface*> list = children();
        // The list may have shrunk since the caller asked for the count, so an index past the end
        // gets null.
        return index >= 0 && index < list.size() ? list.at(index) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Compares pointers, which works for the dot buttons because `button` returns the same
        // object for the same dots and tag. A child no longer shown gives -1.
        return int(children().indexOf(const_cast<QAccessibleInterface*>(child)));
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // The point and the rectangles are in screen coordinates; where children overlap, the
        // earlier one in the list wins.
        for (QAccessibleInterface* child : children())
            if (child->rect().contains(x, y))
                return child;
        return nullptr;
    }

private:
    QList<QAccessibleInterface*> children() const
    {
        QList<QAccessibleInterface*> list;
        if (!m_stage)
            return list;
        const Stage& stage = *m_stage;
        const bool folder = stage.m_folderID.has_value();
        if (folder) {
            // The title field is made on demand, so the member is read directly: asking for the
            // children must not create it.
            if (stage.m_folderTitle)
                list.append(QAccessible::queryAccessibleInterface(stage.m_folderTitle));
        } else {
            list.append(QAccessible::queryAccessibleInterface(stage.m_search->editor()));
            if (!stage.m_search->clear()->isHidden())
                list.append(stage.m_search->clear()->accessible());
            list.append(stage.m_gear->accessible());
        }
        const Board* board = stage.activeBoard();
        // The active board is the folder's while one is open, so this loop serves both cases. A
        // tile may have no view, and is then left out.
        for (const Tile& tile : board->current())
            if (TileView* view = board->view(tile.id); view && view->isAccessibilityElement())
                list.append(view->accessible());
        Dots* dots = folder ? stage.m_folderDots : stage.m_dots;
        if (!dots->isHidden())
            for (qsizetype tag = 0; tag < dots->buttons().size(); ++tag)
                list.append(button(dots, int(tag)));
        // A lookup above may yield null, and `childAt` calls each child without a test.
        list.removeAll(nullptr);
        return list;
    }

    QAccessibleInterface* button(Dots* dots, int tag) const
    {
        // The address of the dots is part of the key because the main dots and the folder's dots
        // both count from 0.
        const auto key = qMakePair(static_cast<const void*>(dots), tag);
        // The id is looked up again each time, so an interface that Qt has already deleted is made
        // anew and its id overwritten, never returned as a dangling pointer.
        if (const auto found = m_buttons.constFind(key); found != m_buttons.constEnd())
            if (QAccessibleInterface* known = QAccessible::accessibleInterface(*found))
                return known;
        auto* created = new DotButton(dots, tag, const_cast<Accessible*>(this));
        m_buttons.insert(key, QAccessible::registerAccessibleInterface(created));
        return created;
    }

    QPointer<Stage> m_stage;
    // The dot buttons made so far; a button whose page is gone answers as invalid.
    mutable QHash<QPair<const void*, int>, QAccessible::Id> m_buttons;
};

QAccessibleInterface* Stage::accessible()
{
    QAccessibleInterface* known = QAccessible::queryAccessibleInterface(this);
    if (known && dynamic_cast<Accessible*>(known))
        return known;
    // Qt may have made its generic one first; ours replaces it. The cache owns it and deletes it
    // with the stage.
    if (known)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(known));
    // Registered under the stage's object, so that the next call finds it by the query above and
    // returns it unchanged.
    auto* created = new Accessible(this);
    QAccessible::registerAccessibleInterface(created);
    return created;
}

}
