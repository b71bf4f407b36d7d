#pragma once

#include <QImage>
#include <QWidget>

namespace tessera {

// The application's own icon, from the main bundle's resources (the generic application icon
// when it has none), drawn sharp at the screen's pixel ratio.
class ProductIconView : public QWidget {
    Q_OBJECT

public:
    explicit ProductIconView(int side, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {m_side, m_side}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_side;
    QImage m_image;
};

}
