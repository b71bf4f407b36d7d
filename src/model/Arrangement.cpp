/*
 * Converts arrangement modes to and from their raw text and to their menu labels, relying on the
 * numeric values of the enum.
 */
#include "model/Arrangement.h"

#include <array>

namespace tessera {
namespace {

// Indexed by the enum's value, so the order must match Arrangement.
constexpr std::array<const char*, 5> kRawValues = {"apple", "alphabetic", "added", "recent", "usage"};

}

QString rawValue(Arrangement arrangement)
{
    return QString::fromLatin1(kRawValues[static_cast<size_t>(arrangement)]);
}

std::optional<Arrangement> arrangementFromRawValue(QStringView text)
{
    // The position found is the mode: "added" matches at 2, Arrangement::added. Case matters.
    for (size_t i = 0; i < kRawValues.size(); ++i)
        if (text == QLatin1String(kRawValues[i]))
            return static_cast<Arrangement>(i);
    return std::nullopt;
}

const QList<Arrangement>& allArrangements()
{
    static const QList<Arrangement> all = {
        Arrangement::apple, Arrangement::alphabetic, Arrangement::added, Arrangement::recent, Arrangement::usage,
    };
    return all;
}

Message label(Arrangement arrangement)
{
    // The labels are the first five messages, in the same order as the modes.
    return static_cast<Message>(static_cast<int>(arrangement));
}

}
