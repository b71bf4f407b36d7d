#pragma once

#include "model/Message.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace tessera {

// The one-shot arrangement modes, in menu order. The order is not stored: later edits and new
// applications do not follow it.
enum class Arrangement {
    apple,      // system applications first
    alphabetic, // by name
    added,      // latest added first
    recent,     // latest used first
    usage,      // most launched first
};

QString rawValue(Arrangement arrangement);
// The mode whose raw value is exactly the text.
[[nodiscard]] std::optional<Arrangement> arrangementFromRawValue(QStringView text);
// Every mode, in menu order.
const QList<Arrangement>& allArrangements();
// The name of the mode in menus.
Message label(Arrangement arrangement);

inline size_t qHash(Arrangement arrangement, size_t seed = 0)
{
    return ::qHash(static_cast<int>(arrangement), seed);
}

}
