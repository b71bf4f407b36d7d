#include "ScrollSample.h"

#include <QInputDevice>
#include <QWheelEvent>

namespace tessera {
namespace {

// Qt's angle deltas come in eighths of a degree; a wheel notch is 15 degrees.
constexpr double kEighthsPerDegree = 8;
constexpr double kEighthsPerNotch = 120;

bool isPrecise(const QWheelEvent& event)
{
    // Only touchpads report phases, also on an event that carries no pixels (a gesture's start).
    if (!event.pixelDelta().isNull() || event.phase() != Qt::NoScrollPhase)
        return true;
    const QPointingDevice* device = event.pointingDevice();
    return device && device->type() == QInputDevice::DeviceType::TouchPad;
}

}

std::optional<ScrollSample> ScrollSample::Reader::read(const QWheelEvent& event, double now)
{
    if (event.phase() == Qt::ScrollMomentum)
        return std::nullopt;
    ScrollSample sample;
    if (!isPrecise(event)) {
        sample.delta = QPointF(event.angleDelta()) / kEighthsPerNotch;
        return sample;
    }
    sample.kind = Kind::precise;
    // Without pixels (libinput on X11) the angle is the touchpad's travel times eight.
    sample.delta = event.pixelDelta().isNull() ? QPointF(event.angleDelta()) / kEighthsPerDegree : QPointF(event.pixelDelta());
    switch (event.phase()) {
    case Qt::ScrollBegin: sample.phase = Phase::began; break;
    case Qt::ScrollUpdate: sample.phase = Phase::changed; break;
    case Qt::ScrollEnd: sample.phase = Phase::ended; break;
    default:
        sample.phase = m_lastPrecise && now - *m_lastPrecise <= kSilence ? Phase::changed : Phase::began;
        break;
    }
    m_lastPrecise = now;
    return sample;
}

}
