/*
 * Draws one line of text inside the label's bounds and measures the size that text needs. The
 * setters store a value and ask for a repaint, and nothing measured is kept, so fittingWidth,
 * fittingSize and paint each build metrics from the current font. A new text or font leaves the
 * frame as it was, so a caller that wants a fitting frame calls sizeToFit afterwards.
 */
#include "PassiveLabel.h"

#include "view/SystemFont.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>

#include <cmath>

namespace tessera {
namespace {

constexpr double kPadding = 2;

}

PassiveLabel::PassiveLabel(Parent parent) : Flipped(parent), m_font(systemFont(13))
{
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
}

void PassiveLabel::setText(const QString& text)
{
    m_text = text;
    update();
}

void PassiveLabel::setFont(const QFont& font)
{
    m_font = font;
    update();
}

void PassiveLabel::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void PassiveLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void PassiveLabel::setDirection(Qt::LayoutDirection direction)
{
    m_direction = direction;
    update();
}

void PassiveLabel::setElideMode(Qt::TextElideMode mode)
{
    m_elideMode = mode;
    update();
}

QSizeF PassiveLabel::fittingSize() const
{
    return {fittingWidth(), std::ceil(QFontMetricsF(m_font).height())};
}

double PassiveLabel::fittingWidth() const
{
    if (m_text.isEmpty())
        return 2 * kPadding;
    // Rounded up so that the box paint elides against is not narrower than the text: an advance of
    // 40.2 gives 41 + 4 = 45, and paint takes the 4 off again.
    return std::ceil(QFontMetricsF(m_font).horizontalAdvance(m_text)) + 2 * kPadding;
}

void PassiveLabel::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF box = bounds().adjusted(kPadding, 0, -kPadding, 0);
    if (box.isEmpty() || m_text.isEmpty())
        return;
    const QFontMetricsF metrics(m_font);
    const QString shown = metrics.elidedText(m_text, m_elideMode, box.width());
    QTextOption option(m_alignment);
    option.setTextDirection(m_direction);
    option.setWrapMode(QTextOption::NoWrap);
    painter->setFont(m_font);
    painter->setPen(m_color);
    painter->drawText(box, shown, option);
}

}
