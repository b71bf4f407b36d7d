#pragma once

#include "library/IconVault.h"
#include "view/SystemFont.h"

#include <QColor>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QString>

namespace tessera::test {

// The colour a test icon of a bundle is filled with, so that probes can find it by its hue.
inline QColor iconColour(const QString& bundlePath)
{
    const int hue = int(qHash(QFileInfo(bundlePath).fileName()) % 360);
    return QColor::fromHsv(hue, 170, 225);
}

// The hue of a test icon, read beside its initial.
inline double iconHue(const QImage& icon)
{
    return icon.pixelColor(icon.width() * 3 / 20, icon.height() / 2).hueF();
}

// An icon as a bundle would give it, at the icon cache's size: a rounded square in the bundle's
// colour with the initial of its name.
inline QImage testIcon(const QString& bundlePath)
{
    const int pixels = IconVault::kPixels;
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = iconColour(bundlePath);
    QLinearGradient fill(0, 0, 0, pixels);
    fill.setColorAt(0, colour.lighter(125));
    fill.setColorAt(1, colour.darker(125));
    QPainterPath shape;
    shape.addRoundedRect(QRectF(20, 20, pixels - 40, pixels - 40), 50, 50);
    painter.fillPath(shape, fill);
    painter.setPen(Qt::white);
    painter.setFont(systemFont(120, QFont::DemiBold));
    painter.drawText(QRectF(0, 0, pixels, pixels), Qt::AlignCenter, QFileInfo(bundlePath).baseName().left(1));
    return image;
}

}
