/*
 * Draws a faint ring with a stronger arc on it, whose angle is computed from the clock at each
 * paint, so late or dropped frames make it less smooth but not slower. setRunning and the show and
 * hide events all end in follow, which alone starts and cancels the repaint timer.
 */
#include "BusyIndicator.h"

#include "settings/SettingsStyle.h"

#include <QPainter>

#include <cmath>

namespace tessera {

namespace {
constexpr int kSide = 14;
constexpr double kFrame = 1.0 / 30;
// One turn a second.
constexpr double kDegreesPerSecond = 360;
}

BusyIndicator::BusyIndicator(Clock& clock, QWidget* parent)
    : QWidget(parent)
    , m_clock(clock)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A child hidden explicitly stays hidden when its parent is shown, so nothing appears before
    // setRunning(true).
    hide();
}

void BusyIndicator::setRunning(bool running)
{
    m_running = running;
    setVisible(running);
    follow();
}

QSize BusyIndicator::sizeHint() const
{
    return {kSide, kSide};
}

void BusyIndicator::showEvent(QShowEvent*)
{
    follow();
}

void BusyIndicator::hideEvent(QHideEvent*)
{
    follow();
}

// Frames are drawn only while someone can see them.
void BusyIndicator::follow()
{
    if (m_running && isVisible()) {
        // One start can reach this twice, through the show event and through setRunning, and the
        // timer already ticking is kept.
        if (!m_frames.isActive())
            m_frames = m_clock.every(kFrame, [this] { update(); });
    } else {
        m_frames.cancel();
    }
}

void BusyIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal stroke = 1.8;
    const QRectF ring = QRectF(0, 0, kSide, kSide).adjusted(stroke, stroke, -stroke, -stroke);
    QColor faint = SettingsStyle::secondary(palette());
    faint.setAlphaF(faint.alphaF() * 0.35f);
    painter.setPen(QPen(faint, stroke));
    painter.drawEllipse(ring);
    // At 2.25 seconds this is 810 mod 360, or 90 degrees, drawn from -1440 sixteenths.
    const double angle = std::fmod(m_clock.now() * kDegreesPerSecond, 360.0);
    painter.setPen(QPen(SettingsStyle::secondary(palette()), stroke, Qt::SolidLine, Qt::RoundCap));
    // Qt counts sixteenths of a degree, anticlockwise; the arc runs clockwise.
    painter.drawArc(ring, int(-angle * 16), 100 * 16);
}

}
