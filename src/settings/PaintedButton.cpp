/*
 * Records on each focus change whether Tab, Shift+Tab or a shortcut brought the focus, which
 * showsFocusRing combines with hasFocus to decide on the ring.
 */
#include "PaintedButton.h"

#include <QFocusEvent>

namespace tessera {

void PaintedButton::focusInEvent(QFocusEvent* event)
{
    const Qt::FocusReason reason = event->reason();
    m_keyboardFocus = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
}

void PaintedButton::focusOutEvent(QFocusEvent* event)
{
    m_keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
}

}
