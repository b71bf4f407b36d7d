// The crash test's saver: saves version after version of a library into a folder until it is
// killed, and tells its parent through standard output when it starts and before every save.
//
//   tessera_crash_saver FOLDER FIRST             the parent kills it at a moment of its choice
//   tessera_crash_saver FOLDER FIRST CALL SHARE  it kills itself at its CALL-th file write, sync or
//                                                rename; a write first puts out SHARE per mille of its bytes
//
// Encoding takes far longer than writing, so kills from outside seldom land inside a write; the
// second form places them there. It replaces the C library's write, fsync and rename for the
// store's code linked into this program, which calls them by their plain names.
#include "tools/CrashVersions.h"

#include "model/Persistence.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

long g_callsLeft = 0; // 0: no kill of its own
long g_sharePerMille = 0;

[[noreturn]] void die()
{
    ::syscall(SYS_kill, ::getpid(), SIGKILL);
    std::abort();
}

// Counts one file call of the store and kills the process when it is the chosen one.
bool isChosenCall(int fd)
{
    return fd != STDOUT_FILENO && g_callsLeft > 0 && --g_callsLeft == 0;
}

}

extern "C" ssize_t write(int fd, const void* data, size_t size)
{
    if (isChosenCall(fd)) {
        ::syscall(SYS_write, fd, data, size * static_cast<size_t>(g_sharePerMille) / 1000);
        die();
    }
    return ::syscall(SYS_write, fd, data, size);
}

extern "C" int fsync(int fd)
{
    if (isChosenCall(fd))
        die();
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

extern "C" int rename(const char* from, const char* to)
{
    if (isChosenCall(-1))
        die();
    return static_cast<int>(::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 0));
}

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 5)
        return 2;
    const tessera::Persistence store(QString::fromLocal8Bit(argv[1]));
    qint64 number = std::atoll(argv[2]);
    tessera::test::crashVersion(0); // build the base before reporting ready
    if (argc == 5) {
        g_callsLeft = std::atol(argv[3]);
        g_sharePerMille = std::atol(argv[4]);
    }
    for (;;) {
        const char progress = 's';
        if (::write(STDOUT_FILENO, &progress, 1) != 1)
            return 1;
        if (!store.save(tessera::test::crashVersion(number++), false).ok())
            return 1;
    }
}
