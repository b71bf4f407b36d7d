/*
 * Turns a stream of native gesture events into page swipes and pinch steps. The travel and the two
 * flags last from one begin or end event to the next, so events must arrive in order.
 */
#include "GestureReader.h"

#include <QNativeGestureEvent>

#include <cmath>

namespace tessera {

void GestureReader::restart()
{
    m_travel = QPointF();
    m_swiped = false;
    m_pinching = false;
}

GestureReader::Gesture GestureReader::read(const QNativeGestureEvent& event)
{
    switch (event.gestureType()) {
    case Qt::BeginNativeGesture:
    case Qt::EndNativeGesture:
        restart();
        return {};
    case Qt::ZoomNativeGesture: {
        const Magnify::Phase phase = m_pinching ? Magnify::Phase::changed : Magnify::Phase::began;
        m_pinching = true;
        return Magnify{phase, event.value()};
    }
    case Qt::PanNativeGesture:
    case Qt::SwipeNativeGesture: {
        // A pinch moves its centre too; that is no swipe.
        if (m_pinching || m_swiped || event.fingerCount() < kSwipeFingers)
            return {};
        m_travel += event.delta();
        // Deltas of -25 and -40 add up to -65, which passes 60 and is reported unless the vertical
        // travel is at least as large.
        if (std::abs(m_travel.x()) < kSwipeTravel || std::abs(m_travel.x()) <= std::abs(m_travel.y()))
            return {};
        m_swiped = true;
        return Swipe{m_travel.x()};
    }
    default: return {};
    }
}

}
