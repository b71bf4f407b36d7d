#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>

namespace tessera {

// A symbol picture in a colour, centred in the widget and shrunk to fit. The colour is asked
// for at each paint, so that it can follow a selection or the palette.
class SymbolIcon : public QWidget {
    Q_OBJECT

public:
    using Tint = std::function<QColor(const QPalette&)>;

    SymbolIcon(QString name, double pointSize, QFont::Weight weight, Tint tint, QWidget* parent = nullptr);

    const QString& name() const { return m_name; }
    // Whether there is a picture to show.
    bool hasPicture() const;
    // The picture as painted last, for tests.
    const QImage& picture() const { return m_image; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    double m_pointSize;
    QFont::Weight m_weight;
    Tint m_tint;
    mutable QImage m_image;
    mutable QColor m_imageColor;
};

}
