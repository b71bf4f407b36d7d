#pragma once

#include "platform/LinkOpener.h"

#include <QAbstractButton>
#include <QUrl>

namespace tessera {

// A link drawn as text in the link colour, with a symbol beside it, that opens its address when
// clicked. The focus ring shows only when the keyboard brought the focus.
class TextLink : public QAbstractButton {
    Q_OBJECT

public:
    enum class SymbolSide { leading, trailing };

    static constexpr qreal kSymbolSpacing = 4;

    TextLink(const QString& text, const QString& symbol, SymbolSide side, QUrl destination, LinkOpener links = {},
             QWidget* parent = nullptr);

    const QUrl& destination() const { return m_destination; }
    const QString& symbol() const { return m_symbol; }
    // The symbol's size as a share of the text's; 1 unless told.
    void setSymbolScale(qreal scale);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    qreal symbolSize() const;

    QString m_symbol;
    SymbolSide m_side;
    QUrl m_destination;
    LinkOpener m_links;
    qreal m_symbolScale = 1;
    bool m_keyboardFocus = false;
};

}
