#pragma once

#include "shell/PinchSample.h"

#include "support/ContactRecords.h"

#include <QList>

#include <cmath>
#include <numbers>

namespace tessera::test {

// `count` fingers evenly on a circle of `radius` around (x, y), in the pinch's coordinates (y
// scaled), as the records of a frame give them: the frame reduces to a sample of about that
// radius and centroid. Identifiers run from `firstID`.
inline QList<Contact> ring(int count, double radius, double x = 0.5, double y = 0.3, qint32 firstID = 1,
                           qint32 state = Multitouch::kTouching)
{
    QList<Contact> contacts;
    for (int i = 0; i < count; ++i) {
        const double angle = 2 * std::numbers::pi * i / count;
        contacts.append({firstID + i, float(x + radius * std::cos(angle)),
                         float((y + radius * std::sin(angle)) / PinchSample::kYScale), state});
    }
    return contacts;
}

}
