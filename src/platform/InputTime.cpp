#include "InputTime.h"

#include <QGuiApplication>
#include <QInputEvent>

namespace tessera {

InputTime::InputTime(QObject* parent)
    : QObject(parent)
{
    // Only the xcb platform stamps events with the server's time; elsewhere a time would mislead.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && QGuiApplication::platformName() == u"xcb")
        QCoreApplication::instance()->installEventFilter(this);
}

bool InputTime::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        // The same event reaches the filter once for each widget it propagates to; the time is
        // the same each time.
        if (const quint64 time = static_cast<QInputEvent*>(event)->timestamp(); time != 0)
            m_latest = quint32(time);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

}
