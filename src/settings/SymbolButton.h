#pragma once

#include "settings/PaintedButton.h"

#include <QImage>

namespace tessera {

// A borderless button that is only a symbol, in the secondary colour (fainter while disabled,
// darker while pressed). Its tooltip says what it does.
class SymbolButton : public PaintedButton {
    Q_OBJECT

public:
    SymbolButton(QString symbol, double pointSize, const QString& toolTip, QWidget* parent = nullptr);

    const QString& symbol() const { return m_symbol; }
    // Shows another symbol, for a button whose meaning flips.
    void setSymbol(const QString& symbol);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    double m_pointSize;
    // The picture as painted last; symbols are drawn anew only when something changed.
    QImage m_image;
    QString m_imageSymbol;
    QColor m_imageColor;
};

}
