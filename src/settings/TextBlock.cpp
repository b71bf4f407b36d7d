#include "TextBlock.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace tessera {

namespace {

// The width a block asks for before its row gives it one: about a paragraph's measure.
constexpr int kPreferredWidth = 360;
constexpr int kMinimumWidth = 40;

struct Laid {
    QList<QTextLine> lines;
    qreal height = 0;
};

Laid layOut(QTextLayout& layout, const QString& text, const QFont& font, Qt::LayoutDirection direction, qreal width)
{
    layout.setText(text);
    layout.setFont(font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(direction);
    layout.setTextOption(option);
    Laid laid;
    const qreal leading = QFontMetricsF(font).leading();
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max<qreal>(1, width));
        line.setPosition(QPointF(0, laid.height));
        laid.height += line.height() + leading;
        laid.lines.append(line);
    }
    layout.endLayout();
    return laid;
}

}

TextBlock::TextBlock(const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void TextBlock::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    forget();
}

void TextBlock::forget()
{
    m_heights.clear();
    m_naturalWidth = -1;
    updateGeometry();
    update();
}

void TextBlock::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment & Qt::AlignHorizontal_Mask;
    update();
}

int TextBlock::heightForWidth(int width) const
{
    if (const auto known = m_heights.constFind(width); known != m_heights.cend())
        return *known;
    const QMargins margins = contentsMargins();
    QTextLayout layout;
    const qreal text = layOut(layout, m_text, font(), layoutDirection(), width - margins.left() - margins.right()).height;
    const int height = int(std::ceil(text)) + margins.top() + margins.bottom();
    m_heights.insert(width, height);
    return height;
}

QSize TextBlock::sizeHint() const
{
    if (m_naturalWidth < 0) {
        const QMargins margins = contentsMargins();
        m_naturalWidth = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_text))) + 1 + margins.left()
            + margins.right();
    }
    const int width = std::clamp(m_naturalWidth, kMinimumWidth, kPreferredWidth);
    return {width, heightForWidth(width)};
}

QSize TextBlock::minimumSizeHint() const
{
    const QMargins margins = contentsMargins();
    return {kMinimumWidth + margins.left() + margins.right(), QFontMetrics(font()).height() + margins.top() + margins.bottom()};
}

void TextBlock::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange
        || event->type() == QEvent::ContentsRectChange)
        forget();
    QWidget::changeEvent(event);
}

void TextBlock::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect box = contentsRect();
    QTextLayout layout;
    const Laid laid = layOut(layout, m_text, font(), layoutDirection(), box.width());
    const Qt::Alignment visual = QStyle::visualAlignment(layoutDirection(), m_alignment);
    painter.setPen(palette().color(foregroundRole()));
    for (const QTextLine& line : laid.lines) {
        qreal x = box.left();
        const qreal used = line.naturalTextWidth();
        if (visual & Qt::AlignHCenter)
            x += (box.width() - used) / 2;
        else if (visual & Qt::AlignRight)
            x += box.width() - used;
        // A line knows where its own text starts inside its width; only the slack moves.
        const qreal start = line.naturalTextRect().left();
        line.draw(&painter, QPointF(x - start, box.top()));
    }
}

}
