#include "Symbols.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace tessera {
namespace {

using Draw = void (*)(QPainter&, qreal size, qreal stroke);

// Each drawing is centred on the origin; `size` is the point size and `stroke` the line width
// the weight asks for.

void drawGear(QPainter& painter, qreal size, qreal stroke)
{
    constexpr int kTeeth = 8;
    const qreal outer = 0.5 * size;
    const qreal root = 0.38 * size;
    const qreal pi = std::numbers::pi;
    QPainterPath path;
    for (int tooth = 0; tooth < kTeeth; ++tooth) {
        const qreal middle = 2 * pi * tooth / kTeeth;
        const qreal rootHalf = pi / kTeeth * 0.62;
        const qreal tipHalf = pi / kTeeth * 0.38;
        const QPointF points[] = {
            {root * std::cos(middle - rootHalf), root * std::sin(middle - rootHalf)},
            {outer * std::cos(middle - tipHalf), outer * std::sin(middle - tipHalf)},
            {outer * std::cos(middle + tipHalf), outer * std::sin(middle + tipHalf)},
            {root * std::cos(middle + rootHalf), root * std::sin(middle + rootHalf)},
        };
        if (tooth == 0)
            path.moveTo(points[0]);
        else
            path.lineTo(points[0]);
        for (int i = 1; i < 4; ++i)
            path.lineTo(points[i]);
    }
    path.closeSubpath();
    painter.setPen(QPen(Qt::white, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    const qreal hole = 0.15 * size;
    painter.drawEllipse(QPointF(0, 0), hole, hole);
}

void drawClearMark(QPainter& painter, qreal size, qreal stroke)
{
    const qreal radius = 0.5 * size;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(0, 0), radius, radius);
    const qreal arm = 0.19 * size;
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.setPen(QPen(Qt::black, stroke * 1.15, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(-arm, -arm), QPointF(arm, arm));
    painter.drawLine(QPointF(arm, -arm), QPointF(-arm, arm));
}

void drawMagnifier(QPainter& painter, qreal size, qreal stroke)
{
    const QPointF centre(-0.09 * size, -0.09 * size);
    const qreal radius = 0.3 * size;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, stroke, Qt::SolidLine, Qt::RoundCap));
    painter.drawEllipse(centre, radius, radius);
    const qreal diagonal = radius / std::numbers::sqrt2;
    painter.setPen(QPen(Qt::white, stroke * 1.35, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(centre + QPointF(diagonal, diagonal), QPointF(0.42 * size, 0.42 * size));
}

Draw drawing(QStringView name)
{
    if (name == u"gearshape")
        return drawGear;
    if (name == u"xmark.circle.fill")
        return drawClearMark;
    if (name == u"magnifyingglass")
        return drawMagnifier;
    return nullptr;
}

}

bool Symbols::contains(QStringView name)
{
    return drawing(name) != nullptr;
}

qreal Symbols::side(qreal pointSize)
{
    return std::ceil(pointSize * 1.25);
}

QImage Symbols::image(QStringView name, qreal pointSize, QFont::Weight weight, qreal pixelRatio)
{
    const Draw draw = drawing(name);
    if (!draw || !(pointSize > 0) || !(pixelRatio > 0))
        return {};
    const qreal side = Symbols::side(pointSize);
    const int pixels = int(std::ceil(side * pixelRatio));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(pixelRatio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(side / 2, side / 2);
    // Regular (400) strokes 8 % of the size; each weight step of 100 adds one percent.
    const qreal stroke = pointSize * (0.04 + qreal(weight) / 10000.0);
    draw(painter, pointSize, stroke);
    return image;
}

}
