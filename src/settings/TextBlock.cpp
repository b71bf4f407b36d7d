/*
 * Wraps a text to the width of the widget and paints it line by line. Measuring and painting share
 * one cached layout, so the height reported for a width belongs to the lines drawn at it. A new
 * text, font, layout direction or contents rectangle goes through forget(), which drops the caches
 * and asks for a new geometry and a repaint. The alignment is applied only while painting, so
 * changing it needs no new layout.
 */
#include "TextBlock.h"

#include "model/StyledText.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace tessera {

namespace {

// The width a block asks for before its row gives it one: about a paragraph's measure.
constexpr int kPreferredWidth = 360;
constexpr int kMinimumWidth = 40;

}

TextBlock::TextBlock(const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

TextBlock::~TextBlock() = default;

const QTextLayout& TextBlock::linesFor(int width) const
{
    // Only the width is compared here. A change of text, formats or font has to call forget(), or
    // the old lines stay.
    if (m_lines && m_linesWidth == width)
        return *m_lines;
    m_lines = std::make_unique<QTextLayout>(m_text, font());
    m_linesWidth = width;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(layoutDirection());
    m_lines->setTextOption(option);
    m_lines->setFormats(m_formats);
    const qreal leading = QFontMetricsF(font()).leading();
    qreal height = 0;
    m_lines->beginLayout();
    // A line's height leaves the leading out, so it is added here, after the last line too: three
    // lines of 16 with a leading of 2 stand at 0, 18 and 36 and make a height of 54.
    for (QTextLine line = m_lines->createLine(); line.isValid(); line = m_lines->createLine()) {
        // Margins wider than the widget make the width zero or negative; the line still gets 1.
        line.setLineWidth(std::max(1, width));
        line.setPosition(QPointF(0, height));
        height += line.height() + leading;
    }
    m_lines->endLayout();
    m_linesHeight = height;
    return *m_lines;
}

void TextBlock::setText(const QString& text)
{
    // Equal characters are not enough: a text shown with bold or italic stretches must still lose
    // them.
    if (text == m_text && m_formats.isEmpty())
        return;
    m_text = text;
    m_formats.clear();
    forget();
}

void TextBlock::setText(const StyledText& text)
{
    QString plain;
    QList<QTextLayout::FormatRange> formats;
    for (const TextRun& run : text.runs) {
        if (run.bold || run.italic) {
            QTextLayout::FormatRange range;
            // Taken before the run is appended, so it is the run's offset in the plain text: after
            // "Press ", a bold "Return" gets start 6 and length 6.
            range.start = int(plain.size());
            range.length = int(run.text.size());
            if (run.bold)
                range.format.setFontWeight(QFont::Bold);
            if (run.italic)
                range.format.setFontItalic(true);
            formats.append(range);
        }
        plain += run.text;
    }
    if (plain == m_text && formats == m_formats)
        return;
    m_text = plain;
    m_formats = formats;
    forget();
}

void TextBlock::forget()
{
    m_heights.clear();
    m_naturalWidth = -1;
    m_lines.reset();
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
    // Called for its side effect: m_linesHeight now holds the height for this width. The lines are
    // laid out within the margins, while m_heights is keyed by the full width.
    linesFor(width - margins.left() - margins.right());
    const int height = int(std::ceil(m_linesHeight)) + margins.top() + margins.bottom();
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
    // A natural width of 900 becomes 360 and the text wraps; one of 12 becomes 40. The height is
    // then measured at the clamped width.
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
    const QTextLayout& lines = linesFor(box.width());
    // Turns the leading side into left or right, so that the tests below need not know the
    // direction.
    const Qt::Alignment visual = QStyle::visualAlignment(layoutDirection(), m_alignment);
    painter.setPen(palette().color(foregroundRole()));
    for (int i = 0; i < lines.lineCount(); ++i) {
        const QTextLine line = lines.lineAt(i);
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
