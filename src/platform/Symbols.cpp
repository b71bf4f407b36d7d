/*
 * Makes the launcher's symbols as white masks, as tinted images or as a QIcon. image() looks a
 * name up in a table, prefers the icon theme's picture and otherwise lets the row's function draw
 * on a transparent canvas; tinted() recolours the result through its alpha. icon() wraps name,
 * size and weight in an engine that calls tinted() whenever it has to draw. Some glyph functions
 * leave pen, brush or composition mode changed, which works because glyphImage() gives each glyph
 * a fresh painter.
 */
#include "Symbols.h"

#include <QGuiApplication>
#include <QIcon>
#include <QIconEngine>
#include <QPalette>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <numbers>

namespace tessera::Symbols {
namespace {

using Draw = void (*)(QPainter&, qreal size, qreal stroke);

// Each glyph is drawn in white, centred on the origin, within a square of `size` (the point
// size); `stroke` is the line width the weight asks for.

QPen line(qreal stroke)
{
    // A round cap reaches half a stroke beyond the end point, so lines end a little outside the
    // coordinates the glyphs give.
    return QPen(Qt::white, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Sets the brush as well as the pen, as a brush left from a filled part would fill the next shape.
// A glyph with filled parts changes both again after its outlines.
void outline(QPainter& painter, qreal stroke)
{
    painter.setPen(line(stroke));
    painter.setBrush(Qt::NoBrush);
}

// Walks round eight teeth, 45 degrees apart, with four points each: root, tip, tip, root. The line
// from one tooth's last point to the next one's first makes the gap between them.
void drawGear(QPainter& painter, qreal size, qreal stroke)
{
    constexpr int kTeeth = 8;
    const qreal outer = 0.5 * size;
    const qreal root = 0.38 * size;
    const qreal pi = std::numbers::pi;
    QPainterPath path;
    for (int tooth = 0; tooth < kTeeth; ++tooth) {
        const qreal middle = 2 * pi * tooth / kTeeth;
        // Half a tooth's share of the circle is 22.5 degrees. The root takes 0.62 of it (about 14
        // degrees to each side) and the tip 0.38 (about 8.6), so teeth narrow outwards. A root
        // factor of 1 or more would leave no gap between teeth.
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
    outline(painter, stroke);
    painter.drawPath(path);
    const qreal hole = 0.15 * size;
    painter.drawEllipse(QPointF(0, 0), hole, hole);
}

// Fills a disc and cuts the cross out of it, so the background shows through the cross whatever
// tint the mask is given later.
void drawClearMark(QPainter& painter, qreal size, qreal stroke)
{
    const qreal radius = 0.5 * size;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(0, 0), radius, radius);
    const qreal arm = 0.19 * size;
    // In this mode a stroke erases to transparent, and the pen's black is never seen. The mode
    // stays set, so anything drawn after the cross would erase too.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.setPen(QPen(Qt::black, stroke * 1.15, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(-arm, -arm), QPointF(arm, arm));
    painter.drawLine(QPointF(arm, -arm), QPointF(-arm, arm));
}

void drawMagnifier(QPainter& painter, qreal size, qreal stroke)
{
    // The ring sits up and to the left of the centre to leave room for the handle.
    const QPointF centre(-0.09 * size, -0.09 * size);
    const qreal radius = 0.3 * size;
    outline(painter, stroke);
    painter.drawEllipse(centre, radius, radius);
    // The ring's point at 45 degrees lies radius / sqrt(2) from its centre on both axes, so the
    // handle starts on the ring: 0.3 / 1.414 = 0.212, less the shift of 0.09, is 0.122 of the
    // size.
    const qreal diagonal = radius / std::numbers::sqrt2;
    painter.setPen(QPen(Qt::white, stroke * 1.35, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(centre + QPointF(diagonal, diagonal), QPointF(0.42 * size, 0.42 * size));
}

// The outline of a shape made of overlapping parts: a line of width `stroke` along its outer
// edge only, however the parts overlap inside.
void drawSilhouette(QPainter& painter, QPainterPath shape, qreal stroke)
{
    // With the odd-even rule an area covered by two parts would count as outside, and the lines
    // inside it would survive the clearing below.
    shape.setFillRule(Qt::WindingFill);
    // Drawn at double width, centred on the edge: clearing the inside removes the inner half and
    // every line within, and leaves one stroke outside the path.
    painter.setPen(QPen(Qt::white, 2 * stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
    // Clears whatever lies under the shape, so lines that belong inside it have to be drawn after
    // this function.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawPath(shape);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// A closed outline round the line. The round caps add half the width at each end, so it is longer
// than the distance between the points by one `width`.
QPainterPath capsule(QPointF from, QPointF to, qreal width)
{
    QPainterPath line;
    line.moveTo(from);
    line.lineTo(to);
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    return stroker.createStroke(line);
}

// An open hand seen from its palm: four fingers and the thumb in one outline, with lines
// parting the fingers.
void drawHand(QPainter& painter, qreal size, qreal stroke)
{
    const qreal s = size;
    const qreal finger = 0.16 * s;
    const qreal left = -0.22 * s;
    // The upper ends of the fingers; y grows downwards, so -0.4 is the highest.
    const qreal tops[] = {-0.26 * s, -0.4 * s, -0.38 * s, -0.26 * s};
    QPainterPath hand;
    hand.addRoundedRect(QRectF(left, -0.06 * s, 4 * finger, 0.5 * s), 0.2 * s, 0.2 * s);
    for (int i = 0; i < 4; ++i) {
        const qreal x = left + (i + 0.5) * finger;
        // The cap adds half a finger above the start point, so starting half a finger lower puts
        // the tip at tops[i]: for -0.4 the line starts at -0.32. It runs down to 0.1, well into
        // the palm that begins at -0.06, so that the parts merge into one shape.
        hand.addPath(capsule(QPointF(x, tops[i] + finger / 2), QPointF(x, 0.1 * s), finger));
    }
    hand.addPath(capsule(QPointF(left + 0.1 * s, 0.26 * s), QPointF(left - 0.14 * s, 0.02 * s), finger));
    drawSilhouette(painter, hand, stroke);
    painter.setPen(line(stroke));
    for (int i = 1; i < 4; ++i) {
        const qreal x = left + i * finger;
        // With y downwards, max() picks the lower of the two neighbouring tips, and the line
        // starts one finger width below it. Between the first two fingers that is -0.26 + 0.16 =
        // -0.1 of the size.
        const qreal valley = std::max(tops[i - 1], tops[i]) + finger;
        painter.drawLine(QPointF(x, valley), QPointF(x, 0.0));
    }
}

void drawHalfCircle(QPainter& painter, qreal size, qreal stroke)
{
    const qreal radius = 0.45 * size;
    outline(painter, stroke);
    painter.drawEllipse(QPointF(0, 0), radius, radius);
    QPainterPath half;
    half.moveTo(0, -radius);
    // Path angles are whole degrees, anticlockwise from three o'clock: from 90 over 180 degrees
    // the arc runs from the top through the left side to the bottom, so the left half is filled.
    half.arcTo(QRectF(-radius, -radius, 2 * radius, 2 * radius), 90, 180);
    half.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawPath(half);
}

void drawSquareGrid(QPainter& painter, qreal size, qreal stroke)
{
    const qreal cell = 0.38 * size;
    const qreal gap = 0.14 * size;
    // Centres the block: two cells and a gap take 2 * 0.38 + 0.14 = 0.9 of the size, so it starts
    // at -0.45.
    const qreal start = -(2 * cell + gap) / 2;
    outline(painter, stroke);
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column)
            painter.drawRoundedRect(QRectF(start + column * (cell + gap), start + row * (cell + gap), cell, cell),
                                    0.1 * size, 0.1 * size);
}

// A wide rectangle over two small ones.
void drawRectangleGroup(QPainter& painter, qreal size, qreal stroke)
{
    const qreal s = size;
    const qreal gap = 0.12 * s;
    const qreal width = 0.94 * s;
    const qreal left = -width / 2;
    const qreal top = -0.4 * s;
    const qreal upper = 0.38 * s;
    // What the upper rectangle and the gap leave of a total height of 0.8: 0.8 - 0.38 - 0.12 = 0.3
    // of the size.
    const qreal lower = 0.8 * s - upper - gap;
    const qreal radius = 0.09 * s;
    outline(painter, stroke);
    painter.drawRoundedRect(QRectF(left, top, width, upper), radius, radius);
    const qreal half = (width - gap) / 2;
    painter.drawRoundedRect(QRectF(left, top + upper + gap, half, lower), radius, radius);
    painter.drawRoundedRect(QRectF(left + half + gap, top + upper + gap, half, lower), radius, radius);
}

void drawQuestionMark(QPainter& painter, qreal size, qreal stroke)
{
    const qreal s = size;
    outline(painter, stroke);
    painter.drawEllipse(QPointF(0, 0), 0.46 * s, 0.46 * s);
    QPainterPath mark;
    const qreal radius = 0.14 * s;
    const QRectF bowl(-radius, -0.27 * s, 2 * radius, 2 * radius);
    // Moves to the start of the arc first; without it arcTo() would add a line from the origin to
    // that point.
    mark.arcMoveTo(bowl, 160);
    // A negative sweep runs clockwise: from 160 degrees on the left, over the top, to -70 at the
    // lower right, where the curve into the stem takes over.
    mark.arcTo(bowl, 160, -230);
    mark.quadTo(QPointF(0, 0.0), QPointF(0, 0.08 * s));
    painter.drawPath(mark);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    // The dot is sized by the stroke, 1.5 strokes across, so it grows with the weight as the lines
    // do.
    painter.drawEllipse(QPointF(0, 0.24 * s), stroke * 0.75, stroke * 0.75);
}

void drawInfo(QPainter& painter, qreal size, qreal stroke)
{
    const qreal s = size;
    outline(painter, stroke);
    painter.drawEllipse(QPointF(0, 0), 0.46 * s, 0.46 * s);
    // The stem stays below the centre and the dot goes above it, the reverse of the question
    // mark's order.
    painter.drawLine(QPointF(0, -0.03 * s), QPointF(0, 0.24 * s));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(0, -0.21 * s), stroke * 0.75, stroke * 0.75);
}

// A screen with a dock along its bottom.
void drawDock(QPainter& painter, qreal size, qreal stroke)
{
    const qreal s = size;
    outline(painter, stroke);
    painter.drawRoundedRect(QRectF(-0.48 * s, -0.38 * s, 0.96 * s, 0.76 * s), 0.12 * s, 0.12 * s);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(-0.3 * s, 0.12 * s, 0.6 * s, 0.13 * s), 0.06 * s, 0.06 * s);
}

// A rectangle in front of another one, offset up and towards the end.
void drawRectangleOnRectangle(QPainter& painter, qreal size, qreal stroke)
{
    const qreal s = size;
    const QRectF front(-0.46 * s, -0.22 * s, 0.7 * s, 0.62 * s);
    const QRectF back = front.translated(0.22 * s, -0.18 * s);
    const qreal radius = 0.1 * s;
    outline(painter, stroke);
    painter.drawRoundedRect(front, radius, radius);
    QPainterPath visible;
    visible.addRect(QRectF(-s, -s, 2 * s, 2 * s));
    QPainterPath hidden;
    // The back rectangle is cut off one stroke outside the front one's edge. The front line covers
    // half of that, so half a stroke stays clear between the two.
    hidden.addRoundedRect(front.adjusted(-stroke, -stroke, stroke, stroke), radius + stroke, radius + stroke);
    painter.setClipPath(visible.subtracted(hidden));
    painter.drawRoundedRect(back, radius, radius);
    painter.setClipping(false);
}

void drawFolder(QPainter& painter, qreal size, qreal stroke)
{
    const qreal s = size;
    const qreal left = -0.48 * s;
    const qreal right = 0.48 * s;
    const qreal top = -0.36 * s;
    const qreal bottom = 0.38 * s;
    const qreal shoulder = -0.22 * s;
    const qreal r = 0.08 * s;
    QPainterPath folder;
    folder.moveTo(left, top + r);
    // Each corner is a curve whose control point is the corner itself, beginning and ending `r`
    // away from it.
    folder.quadTo(left, top, left + r, top);
    folder.lineTo(-0.12 * s, top);
    folder.lineTo(-0.02 * s, shoulder);
    folder.lineTo(right - r, shoulder);
    folder.quadTo(right, shoulder, right, shoulder + r);
    folder.lineTo(right, bottom - r);
    folder.quadTo(right, bottom, right - r, bottom);
    folder.lineTo(left + r, bottom);
    folder.quadTo(left, bottom, left, bottom - r);
    folder.closeSubpath();
    outline(painter, stroke);
    painter.drawPath(folder);
    painter.drawLine(QPointF(left, -0.08 * s), QPointF(right, -0.08 * s));
}

void drawEye(QPainter& painter, qreal size, qreal stroke)
{
    const qreal s = size;
    QPainterPath eye;
    eye.moveTo(-0.48 * s, 0);
    // A quadratic curve of this shape rises only half way to its control point, so the control at
    // -0.6 puts the lid's highest point at -0.3 of the size.
    eye.quadTo(QPointF(0, -0.6 * s), QPointF(0.48 * s, 0));
    eye.quadTo(QPointF(0, 0.6 * s), QPointF(-0.48 * s, 0));
    outline(painter, stroke);
    painter.drawPath(eye);
    painter.drawEllipse(QPointF(0, 0), 0.14 * s, 0.14 * s);
}

void drawEyeSlash(QPainter& painter, qreal size, qreal stroke)
{
    const qreal s = size;
    drawEye(painter, size, stroke);
    // The slash keeps a clear gap on one side so that it reads over the eye.
    const QPointF from(-0.36 * s, -0.4 * s);
    const QPointF to(0.36 * s, 0.4 * s);
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.setPen(QPen(Qt::black, stroke, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(from + QPointF(stroke, -stroke), to + QPointF(stroke, -stroke));
    painter.drawLine(from, to);
    // Without this the white line below would erase as well, since Clear ignores the pen's colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setPen(line(stroke));
    painter.drawLine(from, to);
}

// An open circle turning clockwise: from two o'clock round to the top, where its arrowhead
// points right.
void drawArrowClockwise(QPainter& painter, qreal size, qreal stroke)
{
    const qreal s = size;
    const qreal radius = 0.38 * s;
    outline(painter, stroke);
    // drawArc() counts in sixteenths of a degree, anticlockwise from three o'clock. From 90 over
    // 300 degrees the arc ends at 390, which is 30 degrees or two o'clock, and leaves a gap of 60
    // degrees before the top.
    painter.drawArc(QRectF(-radius, -radius, 2 * radius, 2 * radius), 90 * 16, 300 * 16);
    const QPointF tip(0.06 * s, -radius);
    const qreal head = 0.18 * s;
    QPainterPath arrow;
    arrow.moveTo(tip + QPointF(-head * 0.8, -head * 0.8));
    arrow.lineTo(tip);
    arrow.lineTo(tip + QPointF(-head * 0.8, head * 0.8));
    painter.drawPath(arrow);
}

// A triangle with rounded corners and an exclamation mark.
void drawWarning(QPainter& painter, qreal size, qreal stroke)
{
    const qreal s = size;
    QPainterPath triangle;
    // The path has sharp corners; the round joins of the pen from outline() are what rounds them.
    triangle.moveTo(0, -0.42 * s);
    triangle.lineTo(0.48 * s, 0.4 * s);
    triangle.lineTo(-0.48 * s, 0.4 * s);
    triangle.closeSubpath();
    outline(painter, stroke);
    painter.drawPath(triangle);
    painter.drawLine(QPointF(0, -0.14 * s), QPointF(0, 0.12 * s));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(0, 0.26 * s), stroke * 0.75, stroke * 0.75);
}

void drawMinusCircle(QPainter& painter, qreal size, qreal stroke)
{
    const qreal s = size;
    outline(painter, stroke);
    painter.drawEllipse(QPointF(0, 0), 0.44 * s, 0.44 * s);
    painter.drawLine(QPointF(-0.22 * s, 0), QPointF(0.22 * s, 0));
}

// An arrow from the centre towards the top trailing corner, ending in an open head.
void drawArrowUpRight(QPainter& painter, qreal size, qreal stroke)
{
    const qreal reach = 0.3 * size;
    outline(painter, stroke);
    painter.drawLine(QPointF(-reach, reach), QPointF(reach, -reach));
    // One level and one upright leg meet at the tip, each 0.3 + 0.05 = 0.35 of the size long.
    const QPointF head[] = {{-0.05 * size, -reach}, {reach, -reach}, {reach, 0.05 * size}};
    painter.drawPolyline(head, 3);
}

void drawArrowUpRightSquare(QPainter& painter, qreal size, qreal stroke)
{
    const qreal half = 0.42 * size;
    outline(painter, stroke);
    painter.drawRoundedRect(QRectF(-half, -half, 2 * half, 2 * half), 0.2 * size, 0.2 * size);
    const qreal reach = 0.17 * size;
    painter.drawLine(QPointF(-reach, reach), QPointF(reach, -reach));
    const QPointF head[] = {{-0.03 * size, -reach}, {reach, -reach}, {reach, 0.03 * size}};
    painter.drawPolyline(head, 3);
}

void drawCheckmark(QPainter& painter, qreal size, qreal stroke)
{
    outline(painter, stroke * 1.2);
    const QPointF tick[] = {{-0.34 * size, 0.02 * size}, {-0.1 * size, 0.28 * size}, {0.36 * size, -0.3 * size}};
    painter.drawPolyline(tick, 3);
}

// Two sheets, the front one lower and to the trailing side, hiding the back one's corner.
// Two rounded rectangles' outlines, the front one whole and the back one hidden behind it with a
// gap of one stroke.
void drawOverlapping(QPainter& painter, const QRectF& back, const QRectF& front, qreal radius, qreal size, qreal stroke)
{
    outline(painter, stroke);
    QPainterPath everywhere;
    // Larger than the glyph's own square, so the clip takes nothing from the back shape except
    // what lies under `cover`.
    everywhere.addRect(QRectF(-size, -size, 2 * size, 2 * size));
    QPainterPath cover;
    cover.addRoundedRect(front.adjusted(-stroke, -stroke, stroke, stroke), radius + stroke, radius + stroke);
    // The clip must hold for the back shape alone; restore() lifts it before the front one is
    // drawn whole.
    painter.save();
    painter.setClipPath(everywhere.subtracted(cover));
    painter.drawRoundedRect(back, radius, radius);
    painter.restore();
    painter.drawRoundedRect(front, radius, radius);
}

void drawDocuments(QPainter& painter, qreal size, qreal stroke)
{
    const qreal width = 0.52 * size;
    const qreal height = 0.64 * size;
    // Together the sheets reach from -0.4 to 0.4 across and from -0.42 to 0.42 down, so the pair
    // is centred though neither sheet is.
    const QRectF back(-0.4 * size, -0.42 * size, width, height);
    const QRectF front(-0.12 * size, -0.22 * size, width, height);
    drawOverlapping(painter, back, front, 0.08 * size, size, stroke);
}

void drawGlobe(QPainter& painter, qreal size, qreal stroke)
{
    const qreal radius = 0.44 * size;
    outline(painter, stroke);
    painter.drawEllipse(QPointF(0, 0), radius, radius);
    painter.drawEllipse(QPointF(0, 0), 0.45 * radius, radius);
    painter.drawLine(QPointF(-radius, 0), QPointF(radius, 0));
    // Two parallels halfway to the poles, as long as the circle is wide there.
    const qreal latitude = 0.5 * radius;
    // Half the chord at half the radius: sqrt(1 - 0.5 * 0.5) = 0.866 of the radius.
    const qreal reach = radius * std::sqrt(0.75);
    painter.drawLine(QPointF(-reach, -latitude), QPointF(reach, -latitude));
    painter.drawLine(QPointF(-reach, latitude), QPointF(reach, latitude));
}

void drawChevron(QPainter& painter, qreal size, qreal stroke, qreal direction)
{
    outline(painter, stroke * 1.1);
    // With `direction` 1 the middle point lies below the ends and the chevron points down; -1
    // swaps the signs and turns it up.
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

// Two rounded squares, the front one lower and towards the leading side.
void drawSquareOnSquare(QPainter& painter, qreal size, qreal stroke)
{
    const QRectF front(-0.44 * size, -0.24 * size, 0.64 * size, 0.64 * size);
    drawOverlapping(painter, front.translated(0.24 * size, -0.2 * size), front, 0.12 * size, size, stroke);
}

// A ring with four ticks pointing at its centre, and a dot there.
void drawScope(QPainter& painter, qreal size, qreal stroke)
{
    const qreal s = size;
    const qreal radius = 0.36 * s;
    outline(painter, stroke);
    painter.drawEllipse(QPointF(0, 0), radius, radius);
    // The ticks run from 0.5 to 0.2 of the size and so cross the ring at 0.36.
    const qreal outer = 0.5 * s;
    const qreal inner = 0.2 * s;
    painter.drawLine(QPointF(0, -outer), QPointF(0, -inner));
    painter.drawLine(QPointF(0, outer), QPointF(0, inner));
    painter.drawLine(QPointF(-outer, 0), QPointF(-inner, 0));
    painter.drawLine(QPointF(outer, 0), QPointF(inner, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPointF(0, 0), stroke * 0.8, stroke * 0.8);
}

// A pencil lying from the bottom leading corner to the top trailing one, its point at the bottom.
void drawPencil(QPainter& painter, qreal size, qreal stroke)
{
    const qreal s = size;
    painter.save();
    // The pencil is laid out along the x axis with its point at the negative end. Turning by -45
    // degrees is anticlockwise on the screen and brings that end to the bottom left.
    painter.rotate(-45);
    const qreal half = 0.1 * s;
    const qreal back = 0.5 * s;
    const qreal neck = -0.3 * s;
    const qreal tip = -0.52 * s;
    QPainterPath body;
    body.moveTo(back, -half);
    body.lineTo(neck, -half);
    body.lineTo(tip, 0);
    body.lineTo(neck, half);
    body.lineTo(back, half);
    body.closeSubpath();
    outline(painter, stroke);
    painter.drawPath(body);
    painter.drawLine(QPointF(0.34 * s, -half), QPointF(0.34 * s, half));
    painter.restore();
}

// A bin with its lid and two grooves.
void drawTrash(QPainter& painter, qreal size, qreal stroke)
{
    const qreal s = size;
    outline(painter, stroke);
    painter.drawLine(QPointF(-0.42 * s, -0.3 * s), QPointF(0.42 * s, -0.3 * s));
    QPainterPath handle;
    handle.moveTo(-0.14 * s, -0.3 * s);
    handle.lineTo(-0.12 * s, -0.44 * s);
    handle.lineTo(0.12 * s, -0.44 * s);
    handle.lineTo(0.14 * s, -0.3 * s);
    painter.drawPath(handle);
    QPainterPath bin;
    // The path stays open at the top, where the lid's line runs at the same height.
    bin.moveTo(-0.32 * s, -0.3 * s);
    bin.lineTo(-0.26 * s, 0.38 * s);
    bin.quadTo(-0.25 * s, 0.46 * s, -0.17 * s, 0.46 * s);
    bin.lineTo(0.17 * s, 0.46 * s);
    bin.quadTo(0.25 * s, 0.46 * s, 0.26 * s, 0.38 * s);
    bin.lineTo(0.32 * s, -0.3 * s);
    painter.drawPath(bin);
    painter.drawLine(QPointF(-0.09 * s, -0.14 * s), QPointF(-0.08 * s, 0.3 * s));
    painter.drawLine(QPointF(0.09 * s, -0.14 * s), QPointF(0.08 * s, 0.3 * s));
}

// A rounded rectangle parted into four.
void drawRectangleSplit(QPainter& painter, qreal size, qreal stroke)
{
    const qreal s = size;
    const QRectF frame(-0.48 * s, -0.38 * s, 0.96 * s, 0.76 * s);
    outline(painter, stroke);
    painter.drawRoundedRect(frame, 0.12 * s, 0.12 * s);
    painter.drawLine(QPointF(0, frame.top()), QPointF(0, frame.bottom()));
    painter.drawLine(QPointF(frame.left(), 0), QPointF(frame.right(), 0));
}

void drawPlus(QPainter& painter, qreal size, qreal stroke)
{
    const qreal reach = 0.4 * size;
    outline(painter, stroke * 1.1);
    painter.drawLine(QPointF(-reach, 0), QPointF(reach, 0));
    painter.drawLine(QPointF(0, -reach), QPointF(0, reach));
}

void drawSquareGrid3(QPainter& painter, qreal size, qreal stroke)
{
    const qreal cell = 0.24 * size;
    const qreal gap = 0.1 * size;
    // Three cells and two gaps take 3 * 0.24 + 2 * 0.1 = 0.92 of the size, so the block starts at
    // -0.46.
    const qreal start = -(3 * cell + 2 * gap) / 2;
    outline(painter, stroke);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            painter.drawRoundedRect(QRectF(start + column * (cell + gap), start + row * (cell + gap), cell, cell),
                                    0.06 * size, 0.06 * size);
}

// An arrow with an open head from `from` to `to`.
void drawArrow(QPainter& painter, QPointF from, QPointF to, qreal head)
{
    painter.drawLine(from, to);
    // The direction as a vector of length 1. The two points must differ, since the distance
    // between them is the divisor.
    const QPointF along = (to - from) / std::hypot(to.x() - from.x(), to.y() - from.y());
    const QPointF across(-along.y(), along.x());
    // The wings go back and sideways by the same amount, so they open at 45 degrees to the shaft.
    // From (0, 10) to (0, 0) with a head of 2 they end at (2, 2) and (-2, 2).
    const QPointF wing[] = {to - head * along + head * across, to, to - head * along - head * across};
    painter.drawPolyline(wing, 3);
}

// An arrow up on the leading side beside an arrow down on the trailing side.
void drawArrowUpArrowDown(QPainter& painter, qreal size, qreal stroke)
{
    const qreal s = size;
    outline(painter, stroke);
    drawArrow(painter, QPointF(-0.2 * s, 0.42 * s), QPointF(-0.2 * s, -0.42 * s), 0.18 * s);
    drawArrow(painter, QPointF(0.2 * s, -0.42 * s), QPointF(0.2 * s, 0.42 * s), 0.18 * s);
}

// A line from the trailing side that turns back under itself and ends in an arrowhead pointing
// towards the leading side; `direction` -1 mirrors it.
void drawUTurn(QPainter& painter, qreal size, qreal stroke, qreal direction)
{
    const qreal s = size;
    painter.save();
    // A factor of -1 mirrors about the vertical centre line; the coordinates below are those for
    // `direction` 1.
    painter.scale(direction, 1);
    outline(painter, stroke);
    QPainterPath turn;
    turn.moveTo(-0.36 * s, -0.16 * s);
    turn.lineTo(0.14 * s, -0.16 * s);
    // Starts at the top of its circle, x = 0.14, exactly where the line before it ended, and
    // sweeps clockwise through the right side to the bottom at y = 0.36, where the lower line goes
    // on.
    turn.arcTo(QRectF(-0.12 * s, -0.16 * s, 0.52 * s, 0.52 * s), 90, -180);
    turn.lineTo(-0.06 * s, 0.36 * s);
    painter.drawPath(turn);
    const qreal head = 0.17 * s;
    const QPointF tip(-0.4 * s, -0.16 * s);
    const QPointF wing[] = {tip + QPointF(head, -head), tip, tip + QPointF(head, head)};
    painter.drawPolyline(wing, 3);
    painter.restore();
}

void drawUTurnBackward(QPainter& painter, qreal size, qreal stroke)
{
    drawUTurn(painter, size, stroke, 1);
}

void drawUTurnForward(QPainter& painter, qreal size, qreal stroke)
{
    drawUTurn(painter, size, stroke, -1);
}

// A ring open at the top with a bar through the opening.
void drawPower(QPainter& painter, qreal size, qreal stroke)
{
    const qreal s = size;
    const qreal radius = 0.38 * s;
    outline(painter, stroke);
    // From 60 degrees clockwise over 300 the arc ends at 120, which leaves an opening of 60
    // degrees centred on the top. The circle sits 0.04 lower than the centre to balance the bar
    // that stands out above.
    painter.drawArc(QRectF(-radius, -radius + 0.04 * s, 2 * radius, 2 * radius), 60 * 16, -300 * 16);
    painter.drawLine(QPointF(0, -0.48 * s), QPointF(0, -0.04 * s));
}

void drawClock(QPainter& painter, qreal size, qreal stroke)
{
    const qreal s = size;
    outline(painter, stroke);
    painter.drawEllipse(QPointF(0, 0), 0.44 * s, 0.44 * s);
    // Both hands are one polyline through the centre, so they meet there in a single round join.
    const QPointF hands[] = {{0, -0.28 * s}, {0, 0}, {0.2 * s, 0.12 * s}};
    painter.drawPolyline(hands, 3);
}

// Two arcs chasing each other round a circle, each ending in an arrowhead.
void drawCirclePath(QPainter& painter, qreal size, qreal stroke)
{
    const qreal s = size;
    const qreal radius = 0.38 * s;
    const QRectF circle(-radius, -radius, 2 * radius, 2 * radius);
    outline(painter, stroke);
    const qreal head = 0.15 * s;
    // Each arc covers 130 degrees, 30 to 160 and 210 to 340, which leaves two gaps of 50.
    for (const qreal start : {30.0, 210.0}) {
        painter.drawArc(circle, int(start * 16), 130 * 16);
        // The arc ends at start + 130 degrees; its head points along the circle, anticlockwise.
        const qreal end = (start + 130) * std::numbers::pi / 180;
        // The sine is negated because angles count anticlockwise while y grows downwards.
        const QPointF tip(radius * std::cos(end), -radius * std::sin(end));
        // The direction of travel at the tip, already of length 1. At 90 degrees, the top of the
        // circle, it would be (-1, 0), to the left.
        const QPointF along(-std::sin(end), -std::cos(end));
        const QPointF across(-along.y(), along.x());
        const QPointF wing[] = {tip - head * along + head * across, tip, tip - head * along - head * across};
        painter.drawPolyline(wing, 3);
    }
}

// One row of the table. The code bears a row with only one source of its picture: an empty
// themeName gives no theme icon, and contains() and image() test `draw` before relying on it. Two
// rows may share a themeName, and then look the same wherever the theme has that icon.
struct Symbol {
    QStringView name;
    QStringView themeName; // freedesktop icon naming, symbolic variant
    Draw draw;
};

// Names as the launcher's pictures are named; the theme names say the same thing in the
// freedesktop icon naming's words, or in the common theme's where it has none.
constexpr Symbol kSymbols[] = {
    {u"arrow.clockwise", u"view-refresh-symbolic", drawArrowClockwise},
    {u"arrow.triangle.2.circlepath", u"emblem-synchronizing-symbolic", drawCirclePath},
    {u"arrow.up.arrow.down", u"view-sort-ascending-symbolic", drawArrowUpArrowDown},
    {u"arrow.up.forward.app", u"system-run-symbolic", drawArrowUpRightSquare},
    {u"arrow.up.right", u"external-link-symbolic", drawArrowUpRight},
    {u"arrow.up.right.square", u"external-link-symbolic", drawArrowUpRightSquare},
    {u"arrow.uturn.backward", u"edit-undo-symbolic", drawUTurnBackward},
    {u"arrow.uturn.forward", u"edit-redo-symbolic", drawUTurnForward},
    {u"checkmark", u"object-select-symbolic", drawCheckmark},
    {u"chevron.down", u"pan-down-symbolic", drawChevronDown},
    {u"chevron.up", u"pan-up-symbolic", drawChevronUp},
    {u"circle.lefthalf.filled", u"preferences-desktop-appearance-symbolic", drawHalfCircle},
    {u"clock", u"document-open-recent-symbolic", drawClock},
    {u"doc.on.doc", u"edit-copy-symbolic", drawDocuments},
    {u"dock.rectangle", u"user-desktop-symbolic", drawDock},
    {u"exclamationmark.triangle", u"dialog-warning-symbolic", drawWarning},
    {u"eye", u"view-reveal-symbolic", drawEye},
    {u"eye.slash", u"view-conceal-symbolic", drawEyeSlash},
    {u"folder", u"folder-symbolic", drawFolder},
    {u"gearshape", u"emblem-system-symbolic", drawGear},
    {u"globe", u"web-browser-symbolic", drawGlobe},
    {u"hand.draw", u"input-touchpad-symbolic", drawHand},
    {u"info.circle", u"help-about-symbolic", drawInfo},
    {u"magnifyingglass", u"edit-find-symbolic", drawMagnifier},
    {u"minus.circle", u"list-remove-symbolic", drawMinusCircle},
    {u"pencil", u"document-edit-symbolic", drawPencil},
    {u"plus", u"list-add-symbolic", drawPlus},
    {u"power", u"system-shutdown-symbolic", drawPower},
    {u"questionmark.circle", u"help-browser-symbolic", drawQuestionMark},
    {u"rectangle.3.group", u"view-dual-symbolic", drawRectangleGroup},
    {u"rectangle.on.rectangle", u"view-paged-symbolic", drawRectangleOnRectangle},
    {u"rectangle.split.2x2", u"view-grid-symbolic", drawRectangleSplit},
    {u"scope", u"find-location-symbolic", drawScope},
    {u"square.grid.2x2", u"view-grid-symbolic", drawSquareGrid},
    {u"square.grid.3x3", u"view-app-grid-symbolic", drawSquareGrid3},
    {u"square.on.square", u"edit-copy-symbolic", drawSquareOnSquare},
    {u"trash", u"user-trash-symbolic", drawTrash},
    {u"xmark.circle.fill", u"edit-clear-symbolic", drawClearMark},
};

// An exact, case-sensitive match. The result points into the constant table and stays valid; it is
// null for an unknown name.
const Symbol* find(QStringView name)
{
    for (const Symbol& symbol : kSymbols)
        if (symbol.name == name)
            return &symbol;
    return nullptr;
}

// The theme's icon only when the theme has exactly that name: QIcon::fromTheme alone would
// fall back to a shorter name ("folder-nosuch-symbolic" gives "folder"), another picture.
QIcon themeIcon(const Symbol& symbol)
{
    if (symbol.themeName.isEmpty())
        return {};
    const QString name = symbol.themeName.toString();
    if (!QIcon::hasThemeIcon(name))
        return {};
    return QIcon::fromTheme(name);
}

QImage canvas(qreal side, qreal pixelRatio)
{
    // Rounded up so that the last partial pixel is kept: a side of 15 at a ratio of 1.5 needs 22.5
    // pixels and gets 23.
    const int pixels = int(std::ceil(side * pixelRatio));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the callers depend on a clear alpha channel.
    image.fill(Qt::transparent);
    // From here on painters on the image work in device-independent units, so the drawing code
    // need not know the ratio.
    image.setDevicePixelRatio(pixelRatio);
    return image;
}

// The theme's picture at the point size, centred in the square, as a white mask of its alpha.
QImage themeImage(const QIcon& icon, qreal pointSize, qreal pixelRatio)
{
    const qreal side = Symbols::side(pointSize);
    QImage image = canvas(side, pixelRatio);
    const int extent = int(std::round(pointSize));
    const QPixmap pixmap = icon.pixmap(QSize(extent, extent), pixelRatio);
    // An empty result sends image() on to the drawn glyph.
    if (pixmap.isNull())
        return {};
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // At 16 points the square is 20 wide and the picture 16, which leaves 2 on each side.
    const qreal offset = (side - extent) / 2;
    // Scales the whole pixmap into the square, since an icon may come back smaller than the size
    // asked for.
    painter.drawPixmap(QRectF(offset, offset, extent, extent), pixmap, QRectF(pixmap.rect()));
    // SourceIn keeps the alpha already there and takes the new colour, so a coloured icon becomes
    // a white shape.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(0, 0, side, side), Qt::white);
    return image;
}

QImage glyphImage(Draw draw, qreal pointSize, QFont::Weight weight, qreal pixelRatio)
{
    const qreal side = Symbols::side(pointSize);
    QImage image = canvas(side, pixelRatio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Puts the origin in the middle of the square, where the glyph functions expect it.
    painter.translate(side / 2, side / 2);
    // Regular (400) strokes 8 % of the size; each weight step of 100 adds one percent.
    const qreal stroke = pointSize * (0.04 + qreal(weight) / 10000.0);
    // At 16 points a regular glyph gets a stroke of 16 * 0.08 = 1.28, a bold one (700) 16 * 0.11 =
    // 1.76.
    draw(painter, pointSize, stroke);
    return image;
}


// Draws the symbol anew for each size, pixel ratio and mode, in the colours of the palette as
// it is when asked, so that a dark or light theme and a disabled item read alike.
class SymbolEngine final : public QIconEngine {
public:
    SymbolEngine(QString name, qreal pointSize, QFont::Weight weight)
        : m_name(std::move(name))
        , m_pointSize(pointSize)
        , m_weight(weight)
    {
    }

    QIconEngine* clone() const override { return new SymbolEngine(m_name, m_pointSize, m_weight); }
    QString key() const override { return QStringLiteral("tessera.symbol"); }
    // icon() builds an engine only for a name that contains() accepts, so there is something to
    // draw.
    bool isNull() override { return false; }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        const int side = int(Symbols::side(m_pointSize));
        // Caps width and height separately: a symbol with a side of 20 asked for 16 by 30 answers
        // 16 by 20.
        return QSize(std::min(side, size.width()), std::min(side, size.height()));
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        const int side = int(Symbols::side(m_pointSize));
        return {QSize(side, side)};
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        // A scale of zero or less counts as 1. `size` is taken as device-independent: 20 by 20 at
        // scale 2 makes a pixmap of 40 by 40 pixels.
        const qreal ratio = scale > 0 ? scale : 1.0;
        QPixmap pixmap(QSize(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio))));
        pixmap.setDevicePixelRatio(ratio);
        // The pixmap starts undefined, and draw() may cover only part of it or nothing.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        draw(painter, QRectF(QPointF(0, 0), QSizeF(size)), mode, ratio);
        return pixmap;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        // Takes the ratio of the device painted on, so the picture is made with as many pixels as
        // will be shown.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        draw(*painter, QRectF(rect), mode, ratio);
    }

private:
    // Reads the palette at each call and keeps no colour, so an icon made earlier follows a change
    // of theme at its next drawing.
    static QColor colour(QIcon::Mode mode)
    {
        const QPalette palette = QGuiApplication::palette();
        switch (mode) {
        case QIcon::Disabled: return palette.color(QPalette::Disabled, QPalette::Text);
        case QIcon::Active:
        case QIcon::Selected: return palette.color(QPalette::Active, QPalette::HighlightedText);
        case QIcon::Normal: break;
        }
        return palette.color(QPalette::Active, QPalette::Text);
    }

    void draw(QPainter& painter, const QRectF& rect, QIcon::Mode mode, qreal ratio) const
    {
        // The largest size up to the symbol's own whose square fits the box.
        const qreal extent = std::min(rect.width(), rect.height());
        // Dividing by 1.25 undoes side(): a box of 18.6 is floored to 18 and gives 14.4 points,
        // whose square is 18 wide. A larger box does not enlarge the symbol beyond its own size.
        const qreal pointSize = std::min(m_pointSize, std::floor(extent) / 1.25);
        // A box smaller than one unit floors to a size of zero, for which the picture is null and
        // nothing is drawn.
        const QImage picture = Symbols::tinted(m_name, pointSize, m_weight, ratio, colour(mode));
        if (picture.isNull())
            return;
        const QSizeF drawn = picture.deviceIndependentSize();
        const QPointF corner(rect.x() + (rect.width() - drawn.width()) / 2, rect.y() + (rect.height() - drawn.height()) / 2);
        painter.drawImage(QRectF(corner, drawn), picture);
    }

    QString m_name;
    qreal m_pointSize;
    QFont::Weight m_weight;
};

}

// Reads the table only: a name given here may still be absent from the current theme.
QString themeName(QStringView name)
{
    const Symbol* symbol = find(name);
    return symbol ? symbol->themeName.toString() : QString();
}

// Asks the theme only when the row has no drawing of its own. An unknown name gives false.
bool contains(QStringView name)
{
    const Symbol* symbol = find(name);
    return symbol && (symbol->draw || !themeIcon(*symbol).isNull());
}

// The square is a quarter larger than the point size, rounded up to a whole number: 16 gives 20,
// and 13 gives 16.25 and so 17. The margin holds strokes that reach past the glyph's own square,
// such as the gear's teeth.
qreal side(qreal pointSize)
{
    return std::ceil(pointSize * 1.25);
}

QImage image(QStringView name, qreal pointSize, QFont::Weight weight, qreal pixelRatio)
{
    const Symbol* symbol = find(name);
    // Written as a negated comparison so that a NaN is refused as well as zero and negative
    // values.
    if (!symbol || !(pointSize > 0) || !(pixelRatio > 0))
        return {};
    // The theme goes first, and `weight` has no effect on its picture; only the drawn glyph below
    // uses it.
    if (const QIcon icon = themeIcon(*symbol); !icon.isNull())
        if (QImage image = themeImage(icon, pointSize, pixelRatio); !image.isNull())
            return image;
    if (!symbol->draw)
        return {};
    return glyphImage(symbol->draw, pointSize, weight, pixelRatio);
}

QImage tinted(QStringView name, qreal pointSize, QFont::Weight weight, qreal pixelRatio, const QColor& color)
{
    QImage picture = image(name, pointSize, weight, pixelRatio);
    if (picture.isNull())
        return picture;
    QPainter painter(&picture);
    // The picture serves as a mask: its alpha stays, its white gives way to `color`, and a
    // translucent `color` thins it further.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(QPointF(0, 0), picture.deviceIndependentSize()), color);
    return picture;
}

QIcon icon(QStringView name, qreal pointSize, QFont::Weight weight)
{
    if (!contains(name) || !(pointSize > 0))
        return {};
    // QIcon takes ownership of the engine. The name is copied into a string because the engine
    // outlives the caller's view.
    return QIcon(new SymbolEngine(name.toString(), pointSize, weight));
}

}
