/*
 * Draws a push button as a rounded capsule around its text. The background and the text are
 * separate steps: paintCapsule paints the fill and the rim for the current state and returns the
 * colour for the content, so a subclass can reuse the capsule and lay out its own content on it.
 */
#include "GlassButton.h"

#include "settings/SettingsStyle.h"

#include <QPainter>

namespace tessera {

namespace {
constexpr int kPadding = 14;
constexpr int kHeight = 28;
}

GlassButton::GlassButton(const QString& text, QWidget* parent)
    : PaintedButton(parent)
{
    setText(text);
    setFont(SettingsStyle::body());
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize GlassButton::sizeHint() const
{
    // A text 60 pixels wide gives 60 + 2 * 14 = 88 by 28.
    return {fontMetrics().horizontalAdvance(text()) + 2 * kPadding, kHeight};
}

QColor GlassButton::paintCapsule(QPainter& painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colors = palette();
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Half the height rounds the ends into semicircles: 28 less the inset is 27, so the radius is
    // 13.5.
    const qreal radius = capsule.height() / 2;
    // A toggle that is on fills with the accent colour.
    const bool on = isCheckable() && isChecked();
    QColor fill = on ? SettingsStyle::accent(colors) : SettingsStyle::glass(colors);
    if (isDown())
        fill = fill.darker(112);
    painter.setPen(QPen(showsFocusRing() ? SettingsStyle::accent(colors) : SettingsStyle::glassRim(colors), showsFocusRing() ? 1.5 : 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(capsule, radius, radius);
    QColor ink = on ? colors.color(QPalette::HighlightedText) : SettingsStyle::primary(colors);
    // Only the content fades when the button is disabled; the fill and the rim keep their colours.
    if (!isEnabled())
        ink.setAlphaF(0.4f);
    return ink;
}

void GlassButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(paintCapsule(painter));
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

}
