#include "updater/ReleaseNotesLink.h"

#include "platform/Symbols.h"

#include <QFocusEvent>
#include <QPainter>

#include <cmath>

namespace tessera {

ReleaseNotesLink::ReleaseNotesLink(const UpdateVersion& version, Language language, LinkOpener links, QWidget* parent)
    : QAbstractButton(parent), m_version(version), m_language(language), m_links(std::move(links))
{
    setText(language(Message::releaseNotes));
    setToolTip(language(Message::whatsNew, version.description()));
    setAccessibleName(text());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] { m_links.open(destination()); });
}

QUrl ReleaseNotesLink::destination() const
{
    return m_version.releaseNotesURL(m_language.identifier());
}

qreal ReleaseNotesLink::symbolSize() const
{
    return QFontInfo(font()).pixelSize();
}

QSize ReleaseNotesLink::sizeHint() const
{
    const QFontMetricsF metrics(font());
    const qreal side = Symbols::side(symbolSize());
    const qreal width = metrics.horizontalAdvance(text()) + kSymbolSpacing + side;
    const qreal height = std::max(metrics.height(), side);
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

void ReleaseNotesLink::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = palette().color(isDown() ? QPalette::LinkVisited : QPalette::Link);
    const QFontMetricsF metrics(font());
    const qreal textWidth = metrics.horizontalAdvance(text());
    const qreal side = Symbols::side(symbolSize());
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    const QRectF textRect(rightToLeft ? width() - textWidth : 0, 0, textWidth, height());
    const QRectF symbolRect(rightToLeft ? width() - textWidth - kSymbolSpacing - side : textWidth + kSymbolSpacing,
                            (height() - side) / 2, side, side);
    painter.setPen(colour);
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());

    // The symbol is white on clear; paint the link colour through it.
    QImage symbol = Symbols::image(u"arrow.up.right.square", symbolSize(), QFont::Normal, devicePixelRatioF());
    if (!symbol.isNull()) {
        QPainter tint(&symbol);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(QRectF(QPointF(0, 0), symbol.deviceIndependentSize()), colour);
        tint.end();
        painter.drawImage(symbolRect.topLeft(), symbol);
    }
    if (hasFocus() && m_keyboardFocus) {
        painter.setPen(QPen(colour, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

void ReleaseNotesLink::focusInEvent(QFocusEvent* event)
{
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

}
