#include "ProgramLookup.h"

#include "platform/GLibPointers.h"

namespace tessera {

bool ProgramLookup::installed(const QByteArray& program)
{
    {
        QMutexLocker lock(&m_mutex);
        if (const auto known = m_known.constFind(program); known != m_known.constEnd())
            return *known;
    }
    // Searched without the lock: two threads may search the same name at once, and agree.
    const glib::TextPtr found(g_find_program_in_path(program.constData()));
    QMutexLocker lock(&m_mutex);
    m_known.insert(program, found != nullptr);
    return found != nullptr;
}

}
