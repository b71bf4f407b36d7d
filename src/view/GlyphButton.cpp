/*
 * A button item that paints its symbol and turns a left press released within its bounds into a
 * call of `actionBlock`. The mouse path and the accessibility path both end in `invokeAction`, so
 * pointer and assistive technology trigger the same block. The nested interface tracks the button
 * through a guarded pointer and answers with empty values once it is gone.
 */
#include "GlyphButton.h"

#include "view/ItemAccessible.h"

#include <QAccessible>
#include <QGraphicsSceneMouseEvent>
#include <QPointer>

namespace tessera {

class GlyphButton::Accessible final : public ItemAccessible, public QAccessibleActionInterface {
public:
    explicit Accessible(GlyphButton* button) : ItemAccessible(button), m_button(button) {}

    QAccessible::Role role() const override { return QAccessible::Button; }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invisible = !m_button || !m_button->isVisible();
        return state;
    }

    QString text(QAccessible::Text kind) const override
    {
        return m_button && kind == QAccessible::Name ? m_button->accessibilityLabel : QString();
    }

    // Measures the same `bounds()` that painting and the release test use, where the base class
    // would take the item's bounding rectangle.
    QRect rect() const override { return m_button ? screenRect(*m_button, m_button->bounds()) : QRect(); }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast comes before the conversion to void*: the action interface is a second base, so
        // its address can differ from that of the object.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& name) override
    {
        if (m_button && name == pressAction())
            m_button->invokeAction();
    }

private:
    QPointer<GlyphButton> m_button;
};

GlyphButton::GlyphButton(const QString& symbol, double size, Parent parent)
    : Flipped(parent)
    , m_image(symbol, size, QFont::Medium)
{
    setAcceptedMouseButtons(Qt::LeftButton);
}

void GlyphButton::invokeAction()
{
    // The block may replace itself or delete the button.
    if (const auto block = actionBlock)
        block();
}

QAccessibleInterface* GlyphButton::accessible()
{
    // A found interface counts only if it reports this very button; otherwise a new one is
    // registered.
    if (QAccessibleInterface* known = QAccessible::queryAccessibleInterface(this); known && known->object() == this)
        return known;
    // The accessibility cache owns the interface and deletes it with the button.
    auto* created = new Accessible(this);
    QAccessible::registerAccessibleInterface(created);
    return created;
}

void GlyphButton::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    m_image.paint(painter, bounds());
}

void GlyphButton::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Accepting the press makes the button the mouse grabber, which is why the release arrives
    // here even when the pointer has left it.
    event->accept();
}

void GlyphButton::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    // Accepted before the action runs, because the block may delete the button and nothing may
    // touch it afterwards.
    event->accept();
    if (event->button() == Qt::LeftButton && bounds().contains(event->pos()))
        invokeAction();
}

}
