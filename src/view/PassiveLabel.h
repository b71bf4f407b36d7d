#pragma once

#include "view/Flipped.h"

#include <QColor>
#include <QFont>
#include <QString>

namespace tessera {

// A one-line text label that takes no mouse buttons, so a click on it reaches the view below.
// The text is drawn as plain text, never as rich text, elided when too long: at the end unless
// told otherwise.
class PassiveLabel : public Flipped {
public:
    explicit PassiveLabel(Parent parent);

    const QString& text() const { return m_text; }
    void setText(const QString& text);
    const QFont& font() const { return m_font; }
    void setFont(const QFont& font);
    void setColor(const QColor& color);
    void setAlignment(Qt::Alignment alignment);
    Qt::LayoutDirection direction() const { return m_direction; }
    void setDirection(Qt::LayoutDirection direction);
    Qt::TextElideMode elideMode() const { return m_elideMode; }
    void setElideMode(Qt::TextElideMode mode);

    // The size that fits the text: its advance plus two points on each side, by the font's line height.
    QSizeF fittingSize() const;
    // Its width alone. Without a text it needs no font, which a hidden label's first measure
    // would otherwise load.
    double fittingWidth() const;
    void sizeToFit() { setFrameSize(fittingSize()); }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QString m_text;
    QFont m_font;
    QColor m_color = Qt::white;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    Qt::LayoutDirection m_direction = Qt::LeftToRight;
    Qt::TextElideMode m_elideMode = Qt::ElideRight;
};

}
