/*
 * Puts the copy whose file name equals the whole normalized search text first in a new entry; the
 * stored entry is never changed.
 */
#include "model/AppEntry.h"

#include "model/SearchText.h"

namespace tessera {

AppEntry AppEntry::resolving(const QString& search) const
{
    if (copies.size() <= 1 || search.isEmpty())
        return *this;
    const QString wanted = SearchText::normalize(search);
    if (wanted.isEmpty() || SearchText::normalize(copies.first().fileName()) == wanted)
        return *this;
    qsizetype match = -1;
    for (qsizetype i = 1; i < copies.size() && match < 0; ++i)
        if (SearchText::normalize(copies[i].fileName()) == wanted)
            match = i;
    if (match < 0)
        return *this;

    const AppCopy& chosen = copies[match];
    AppEntry resolved = *this;
    resolved.name = chosen.fileName();
    // A localized name would win over `name` in ArrangementState::label and hide the chosen copy's
    // file name.
    resolved.localizedNames.clear();
    resolved.copies = {chosen};
    // Copies equal in every field to the chosen one are left out.
    for (const AppCopy& copy : copies)
        if (!(copy == chosen))
            resolved.copies.append(copy);
    return resolved;
}

}
