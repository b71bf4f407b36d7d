#include "Trackpad.h"

namespace tessera {

bool Trackpad::start(qint64 fingers, Callback callback)
{
    Q_UNUSED(fingers);
    Q_UNUSED(callback);
    return false;
}

void Trackpad::stop()
{
}

}
