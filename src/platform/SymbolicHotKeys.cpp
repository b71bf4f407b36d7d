/*
 * Answers with an empty list, which callers can tell from nothing.
 */
#include "SymbolicHotKeys.h"

namespace tessera {

std::optional<QList<QVariantMap>> SymbolicHotKeys::copy()
{
    return QList<QVariantMap>{};
}

}
