#include "Symbols.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <utility>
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

// An arrow from the centre towards the top trailing corner, ending in an open head.
void drawArrowUpRight(QPainter& painter, qreal size, qreal stroke)
{
    const qreal reach = 0.3 * size;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(QPointF(-reach, reach), QPointF(reach, -reach));
    const QPointF head[] = {{-0.05 * size, -reach}, {reach, -reach}, {reach, 0.05 * size}};
    painter.drawPolyline(head, 3);
}

void drawArrowUpRightSquare(QPainter& painter, qreal size, qreal stroke)
{
    const qreal half = 0.42 * size;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawRoundedRect(QRectF(-half, -half, 2 * half, 2 * half), 0.2 * size, 0.2 * size);
    const qreal reach = 0.17 * size;
    painter.drawLine(QPointF(-reach, reach), QPointF(reach, -reach));
    const QPointF head[] = {{-0.03 * size, -reach}, {reach, -reach}, {reach, 0.03 * size}};
    painter.drawPolyline(head, 3);
}

void drawCheckmark(QPainter& painter, qreal size, qreal stroke)
{
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, stroke * 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF tick[] = {{-0.34 * size, 0.02 * size}, {-0.1 * size, 0.28 * size}, {0.36 * size, -0.3 * size}};
    painter.drawPolyline(tick, 3);
}

// Two sheets, the front one lower and to the trailing side.
void drawDocuments(QPainter& painter, qreal size, qreal stroke)
{
    const qreal width = 0.52 * size;
    const qreal height = 0.64 * size;
    const qreal corner = 0.08 * size;
    painter.setPen(QPen(Qt::white, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    const QRectF back(-0.4 * size, -0.42 * size, width, height);
    const QRectF front(-0.12 * size, -0.22 * size, width, height);
    QPainterPath hidden;
    hidden.addRect(QRectF(-size, -size, 2 * size, 2 * size));
    QPainterPath cover;
    cover.addRoundedRect(front.adjusted(-stroke, -stroke, stroke, stroke), corner, corner);
    painter.save();
    painter.setClipPath(hidden.subtracted(cover));
    painter.drawRoundedRect(back, corner, corner);
    painter.restore();
    painter.drawRoundedRect(front, corner, corner);
}

void drawGlobe(QPainter& painter, qreal size, qreal stroke)
{
    const qreal radius = 0.44 * size;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, stroke, Qt::SolidLine, Qt::RoundCap));
    painter.drawEllipse(QPointF(0, 0), radius, radius);
    painter.drawEllipse(QPointF(0, 0), 0.45 * radius, radius);
    painter.drawLine(QPointF(0, -radius), QPointF(0, radius));
    painter.drawLine(QPointF(-radius, 0), QPointF(radius, 0));
    const qreal latitude = 0.5 * radius;
    const qreal reach = radius * std::sqrt(1 - 0.25);
    painter.drawLine(QPointF(-reach, -latitude), QPointF(reach, -latitude));
    painter.drawLine(QPointF(-reach, latitude), QPointF(reach, latitude));
}

void drawChevron(QPainter& painter, qreal size, qreal stroke, qreal direction)
{
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, stroke * 1.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const qreal rise = 0.16 * size * direction;
    const QPointF bend[] = {{-0.34 * size, -rise}, {0, rise}, {0.34 * size, -rise}};
    painter.drawPolyline(bend, 3);
}

void drawChevronDown(QPainter& painter, qreal size, qreal stroke)
{
    drawChevron(painter, size, stroke, 1);
}

void drawChevronUp(QPainter& painter, qreal size, qreal stroke)
{
    drawChevron(painter, size, stroke, -1);
}

Draw drawing(QStringView name)
{
    static const std::pair<QStringView, Draw> kDrawings[] = {
        {u"gearshape", drawGear},
        {u"xmark.circle.fill", drawClearMark},
        {u"magnifyingglass", drawMagnifier},
        {u"arrow.up.right", drawArrowUpRight},
        {u"arrow.up.right.square", drawArrowUpRightSquare},
        {u"checkmark", drawCheckmark},
        {u"doc.on.doc", drawDocuments},
        {u"globe", drawGlobe},
        {u"chevron.up", drawChevronUp},
        {u"chevron.down", drawChevronDown},
    };
    for (const auto& [known, draw] : kDrawings) {
        if (known == name)
            return draw;
    }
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
