/*
 * Paints a checkable button as a track with a knob at one end. The checked state lives in the base
 * button and is flipped there by a click; painting derives the fill and the knob's place from it.
 */
#include "Switch.h"

#include "settings/SettingsStyle.h"

#include <QPainter>

namespace tessera {

namespace {
constexpr QSize kSize(34, 20);
constexpr qreal kInset = 2;
}

Switch::Switch(QWidget* parent)
    : PaintedButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize Switch::sizeHint() const
{
    return kSize;
}

void Switch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The track keeps its fixed size and is centred when a layout makes the widget larger.
    const QRectF track = QRectF(QPointF(0, 0), QSizeF(kSize)).translated((width() - kSize.width()) / 2.0,
                                                                          (height() - kSize.height()) / 2.0);
    const QPalette& colors = palette();
    const bool dark = SettingsStyle::isDark(colors);
    QColor fill = isChecked() ? SettingsStyle::accent(colors) : (dark ? QColor(255, 255, 255, 46) : QColor(0, 0, 0, 30));
    // Halves whatever alpha the fill already has, so the faint off state fades as well.
    if (!isEnabled())
        fill.setAlphaF(fill.alphaF() * 0.5f);
    const qreal radius = track.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, radius, radius);
    if (showsFocusRing()) {
        QColor ring = SettingsStyle::accent(colors);
        ring.setAlphaF(0.5f);
        painter.setPen(QPen(ring, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(track.adjusted(-1.5, -1.5, 1.5, 1.5), radius + 1.5, radius + 1.5);
    }
    const qreal knob = track.height() - 2 * kInset;
    // The comparison swaps the ends in a right-to-left layout: on and right-to-left gives false,
    // the left end.
    const bool atEnd = isChecked() != (layoutDirection() == Qt::RightToLeft);
    // The knob is 20 - 2 * 2 = 16 wide, so within the track it starts at 2 on the left, or at 34 -
    // 2 - 16 = 16 on the right.
    const qreal x = atEnd ? track.right() - kInset - knob : track.left() + kInset;
    const QRectF knobBox(x, track.top() + kInset, knob, knob);
    painter.setPen(QPen(QColor(0, 0, 0, isDown() ? 50 : 30), 0.5));
    painter.setBrush(isDown() ? QColor(236, 236, 236) : QColor(255, 255, 255));
    painter.drawEllipse(knobBox);
}

}
