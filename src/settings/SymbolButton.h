#pragma once

#include "settings/PaintedButton.h"
#include "settings/SymbolIcon.h"

namespace tessera {

// A borderless button of a text (optional) and a symbol after it, both in one colour that the
// palette gives; the whole rectangle takes clicks. The About tab's copy button and its licence
// disclosures are such buttons.
class SymbolButton : public PaintedButton {
    Q_OBJECT

public:
    static constexpr qreal kSpacing = 5;

    SymbolButton(const QString& text, QString symbol, double symbolSize, SymbolIcon::Tint tint, QWidget* parent = nullptr);

    const QString& symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol, SymbolIcon::Tint tint);
    // Makes the button at least this large, the content centred.
    void setMinimumFrame(QSize frame);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    double m_symbolSize;
    SymbolIcon::Tint m_tint;
    QSize m_frame;
};

}
