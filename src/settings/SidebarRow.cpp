/*
 * Paints a tab's symbol and name and finds the largest font size at which the name fits the row.
 * Layout and painting share one result: heightForWidth, fit and paintEvent all go through layOut,
 * which caches the lines for the last width and selection state. That keeps the height given to
 * the row in agreement with the lines drawn in it. Selection matters to both, since a selected
 * name is set in a heavier weight and may wrap differently.
 */
#include "SidebarRow.h"

#include "platform/Symbols.h"
#include "settings/SettingsStyle.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QStringList>
#include <QTextLayout>

#include <cmath>

namespace tessera {

namespace {
constexpr int kPadding = 10;
constexpr int kSymbolFrame = 21;
constexpr int kSpacing = 8;
constexpr double kSymbolSize = 15;
constexpr int kFontSize = 13;
// The name may shrink to 90 % of its size before it is cut.
constexpr double kMinimumScale = 0.9;
constexpr int kMaxLines = 2;
}

// The result of one fitting: the font chosen, the text of each line and whether the last one was
// cut.
struct SidebarRow::Lines {
    QFont font;
    QStringList texts;
    bool elided = false;
};

SidebarRow::SidebarRow(PreferenceTab tab, const QString& name, QWidget* parent)
    : PaintedButton(parent)
    , m_tab(tab)
{
    setText(name);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Defined here because destroying the unique_ptr needs the complete Lines, which the header only
// declares.
SidebarRow::~SidebarRow() = default;

void SidebarRow::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    // The heavier weight can change the number of lines and so the height; a repaint alone would
    // leave the row at its old size.
    updateGeometry();
    update();
}

QRect SidebarRow::textBox(int width, int height) const
{
    // The text starts after padding, symbol frame and gap, at 10 + 21 + 8 = 39. A row 200 wide
    // leaves 200 - 39 - 10 = 151 for it. visualRect mirrors the box in a right-to-left layout, and
    // a row too narrow for text gets width 0.
    const int start = kPadding + kSymbolFrame + kSpacing;
    return QStyle::visualRect(layoutDirection(), QRect(0, 0, width, height),
                              QRect(start, 0, std::max(0, width - start - kPadding), height));
}

const SidebarRow::Lines& SidebarRow::layOut(int width) const
{
    // The returned reference points into the cache, so it holds only until a call with another
    // width or selection state replaces it.
    if (m_fitted && m_fittedWidth == width && m_fittedSelected == m_selected)
        return *m_fitted;
    m_fittedWidth = width;
    m_fittedSelected = m_selected;
    m_fitted = std::make_unique<Lines>();
    Lines& lines = *m_fitted;
    // Only the width counts here; the height passed in has no effect on it.
    const qreal available = textBox(width, kMinimumHeight).width();
    const QFont::Weight weight = m_selected ? QFont::DemiBold : QFont::Normal;
    // 13 * 0.9 = 11.7 rounds up to 12, so sizes 13 and 12 are tried and the text never drops below
    // the 90 % limit.
    const int smallest = int(std::ceil(kFontSize * kMinimumScale));
    for (int size = kFontSize; size >= smallest; --size) {
        // Drops the lines of the larger size that did not fit; otherwise they would add to the
        // count.
        lines = {};
        lines.font = SettingsStyle::font(size, weight);
        QTextLayout layout(text(), lines.font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        QList<QTextLine> made;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(available);
            made.append(line);
        }
        layout.endLayout();
        // Trimming removes the space left at the end of a wrapped line, which would shift
        // right-aligned text.
        for (const QTextLine& line : made)
            lines.texts.append(text().mid(line.textStart(), line.textLength()).trimmed());
        if (lines.texts.size() <= kMaxLines)
            return lines;
    }
    // Still too long at the smallest size: the second line takes the rest, cut with an ellipsis.
    const QString rest = lines.texts.mid(kMaxLines - 1).join(u' ');
    // With three lines at size 12, the first stays and the second and third are joined and cut to
    // the available width.
    lines.texts = lines.texts.mid(0, kMaxLines - 1);
    lines.texts.append(QFontMetricsF(lines.font).elidedText(rest, Qt::ElideRight, available));
    lines.elided = true;
    return lines;
}

SidebarRow::Fit SidebarRow::fit() const
{
    const Lines& lines = layOut(width());
    return {lines.font.pixelSize(), int(lines.texts.size()), lines.elided};
}

QSize SidebarRow::sizeHint() const
{
    // Asks for the whole name on one line; a narrower row is handled by heightForWidth.
    return {kPadding * 2 + kSymbolFrame + kSpacing + fontMetrics().horizontalAdvance(text()), kMinimumHeight};
}

QSize SidebarRow::minimumSizeHint() const
{
    return {kPadding * 2 + kSymbolFrame + kSpacing, kMinimumHeight};
}

int SidebarRow::heightForWidth(int width) const
{
    const Lines& lines = layOut(width);
    // The 8 is room above and below the text together. With a line spacing of 16, one line needs
    // 24 and the row stays at 35, while two lines need 40 and it grows.
    const int textHeight = int(std::ceil(QFontMetricsF(lines.font).lineSpacing() * lines.texts.size())) + 8;
    return std::max(kMinimumHeight, textHeight);
}

void SidebarRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colors = palette();
    // The half-pixel inset puts the 1-wide outline on whole pixels and keeps it inside the widget.
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = capsule.height() / 2;
    if (m_selected) {
        painter.setPen(QPen(SettingsStyle::glassRim(colors), 1));
        painter.setBrush(SettingsStyle::glass(colors));
        painter.drawRoundedRect(capsule, radius, radius);
    }
    if (showsFocusRing()) {
        painter.setPen(QPen(SettingsStyle::accent(colors), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(capsule.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    }

    const qreal ratio = painter.device()->devicePixelRatioF();
    const QColor tint = m_selected ? SettingsStyle::accent(colors) : SettingsStyle::secondary(colors);
    // The tinted image is kept between paints and made again when the screen's pixel ratio or the
    // tint changes, as it does on selection.
    if (m_symbol.isNull() || m_symbol.devicePixelRatio() != ratio || m_symbolColor != tint) {
        m_symbol = Symbols::tinted(m_tab.symbol(), kSymbolSize, QFont::Medium, ratio, tint);
        m_symbolColor = tint;
    }
    if (!m_symbol.isNull()) {
        const QRect frame = QStyle::visualRect(layoutDirection(), rect(), QRect(kPadding, 0, kSymbolFrame, height()));
        const QSizeF size = m_symbol.deviceIndependentSize();
        // QRect::center works in whole pixels: a frame from 10 with width 21 gives 20, and the
        // added 0.5 makes it the true middle, 20.5.
        painter.drawImage(QPointF(frame.center().x() + 0.5 - size.width() / 2, (height() - size.height()) / 2),
                          m_symbol);
    }

    const Lines& lines = layOut(width());
    const QFontMetricsF metrics(lines.font);
    const QRect box = textBox(width(), height());
    const qreal lineHeight = metrics.lineSpacing();
    // Centres the lines as one block; y then moves down by one line spacing for each.
    qreal y = (height() - lineHeight * lines.texts.size()) / 2;
    painter.setFont(lines.font);
    painter.setPen(SettingsStyle::primary(colors));
    const Qt::Alignment alignment = (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    for (const QString& line : lines.texts) {
        painter.drawText(QRectF(box.left(), y, box.width(), lineHeight), alignment | Qt::TextSingleLine, line);
        y += lineHeight;
    }
}

}
