/*
 * Raises the calling thread's niceness to the utility level.
 */
#include "platform/ThreadPriority.h"

#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>

namespace tessera {

void ThreadPriority::lowerToUtility()
{
    const id_t thread = static_cast<id_t>(::gettid());
    // A niceness of -1 is valid, so errno alone reveals failure.
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, thread);
    if (errno == 0 && current < kUtilityNiceness)
        ::setpriority(PRIO_PROCESS, thread, kUtilityNiceness);
}

}
