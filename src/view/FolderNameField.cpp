#include "FolderNameField.h"

#include "view/SystemFont.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

#include <algorithm>

namespace tessera {
namespace {

constexpr double kFontSize = 30;

}

FolderNameField::FolderNameField()
{
    setFrame(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setTextMargins(0, 0, 0, 0);
    setAlignment(Qt::AlignCenter);
    setMinimumSize(1, 1);
    QPalette colours = palette();
    for (const auto role : {QPalette::Base, QPalette::Window, QPalette::Button})
        colours.setColor(role, Qt::transparent);
    colours.setColor(QPalette::Text, Qt::white);
    setPalette(colours);
    setFont(systemFont(kFontSize, QFont::Medium));
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (m_edited)
            return;
        m_edited = true;
        if (const auto block = beganEditing)
            block();
    });
}

void FolderNameField::mousePressEvent(QMouseEvent* event)
{
    const bool edited = hasFocus() && !m_focusedByPress;
    m_focusedByPress = false;
    if (edited) {
        QLineEdit::mousePressEvent(event);
        return;
    }
    event->accept();
    if (const auto block = startEdit)
        block();
}

void FolderNameField::focusInEvent(QFocusEvent* event)
{
    m_edited = false;
    // The scene focuses what is clicked before the click arrives.
    m_focusedByPress = event->reason() == Qt::MouseFocusReason;
    QLineEdit::focusInEvent(event);
}

void FolderNameField::focusOutEvent(QFocusEvent* event)
{
    m_focusedByPress = false;
    QLineEdit::focusOutEvent(event);
    ended();
}

void FolderNameField::keyPressEvent(QKeyEvent* event)
{
    const bool end = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    QLineEdit::keyPressEvent(event);
    if (end)
        ended();
}

void FolderNameField::inputMethodEvent(QInputMethodEvent* event)
{
    m_composing = !event->preeditString().isEmpty();
    QLineEdit::inputMethodEvent(event);
}

void FolderNameField::ended()
{
    m_edited = false;
    if (const auto block = endedEditing)
        block();
}

void FolderNameField::paintEvent(QPaintEvent* event)
{
    if (hasFocus()) {
        QLineEdit::paintEvent(event);
        return;
    }
    // Not being edited, a long name shows its beginning and an ellipsis, on the line where the
    // edit will put it, so that nothing moves when editing begins: the line edit centres the
    // text's own height, taller where the script comes from a fallback font, around its font's line.
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::Text));
    const QRect area = contentsRect();
    const QFontMetrics metrics = fontMetrics();
    const QString shown = metrics.elidedText(text(), Qt::ElideRight, area.width());
    const int height = std::max(metrics.boundingRect(shown).height(), metrics.height());
    const int top = area.y() + (area.height() - height + 1) / 2;
    const double left = area.x() + (area.width() - QFontMetricsF(font()).horizontalAdvance(shown)) / 2;
    painter.drawText(QPointF(left, top + metrics.ascent()), shown);
}

}
