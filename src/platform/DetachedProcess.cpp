#include "DetachedProcess.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <vector>

extern char** environ;

namespace tessera::DetachedProcess {
namespace {

// Plenty for a thread that only waits.
constexpr size_t kReaperStackBytes = 64 * 1024;

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::system_category().message(error));
}

// What the child does between the spawn and the exec, and how it starts: made and released on
// every path.
template <typename Object, int (*kMake)(Object*), int (*kRelease)(Object*)>
class SpawnObject {
public:
    SpawnObject() { m_ready = kMake(&m_object) == 0; }
    ~SpawnObject()
    {
        if (m_ready)
            kRelease(&m_object);
    }
    SpawnObject(const SpawnObject&) = delete;
    SpawnObject& operator=(const SpawnObject&) = delete;

    bool ready() const { return m_ready; }
    Object* get() { return &m_object; }

private:
    Object m_object;
    bool m_ready = false;
};

using FileActions
    = SpawnObject<posix_spawn_file_actions_t, ::posix_spawn_file_actions_init, ::posix_spawn_file_actions_destroy>;
using Attributes = SpawnObject<posix_spawnattr_t, ::posix_spawnattr_init, ::posix_spawnattr_destroy>;

extern "C" void* reap(void* argument)
{
    const auto child = static_cast<pid_t>(reinterpret_cast<std::intptr_t>(argument));
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return nullptr;
}

// Waits for the child on a small thread of its own: there is no SIGCHLD handler to rely on (Qt
// and GLib reap only their own children), and the launcher's main thread must not block.
void reapLater(pid_t child)
{
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0)
        return;
    ::pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    ::pthread_attr_setstacksize(&attributes, kReaperStackBytes);
    // Signals keep going to the threads that handle them, never to the waiter.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    pthread_t thread;
    // Without a thread the process still runs; it only stays a zombie once it ends, until we do.
    [[maybe_unused]] const int error
        = ::pthread_create(&thread, &attributes, reap, reinterpret_cast<void*>(std::intptr_t(child)));
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::pthread_attr_destroy(&attributes);
}

}

std::optional<QString> start(const QString& program, const QByteArrayList& environment, const QString& workingFolder)
{
    QByteArray path = QFile::encodeName(program);
    const QByteArray folder = QFile::encodeName(workingFolder);
    QByteArrayList entries = environment;
    std::vector<char*> variables;
    variables.reserve(size_t(entries.size()) + 1);
    for (QByteArray& entry : entries)
        variables.push_back(entry.data());
    variables.push_back(nullptr);
    char* arguments[] = {path.data(), nullptr};

    FileActions actions;
    Attributes attributes;
    if (!actions.ready() || !attributes.ready())
        return systemText(ENOMEM);
    int error = 0;
    const auto step = [&error](int result) {
        if (error == 0)
            error = result;
    };
    step(::posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0));
    step(::posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0));
    step(::posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0));
    // Our own descriptors are close-on-exec where we open them, a library's need not be.
    step(::posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1));
    step(::posix_spawn_file_actions_addchdir_np(actions.get(), folder.constData()));
    // The launcher blocks and handles the signals that end it; the program starts clean.
    sigset_t none;
    sigset_t every;
    sigemptyset(&none);
    sigfillset(&every);
    step(::posix_spawnattr_setflags(attributes.get(),
                                    POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
    step(::posix_spawnattr_setsigmask(attributes.get(), &none));
    step(::posix_spawnattr_setsigdefault(attributes.get(), &every));
    if (error != 0)
        return systemText(error);

    pid_t child = 0;
    error = ::posix_spawn(&child, path.constData(), actions.get(), attributes.get(), arguments, variables.data());
    if (error != 0)
        return systemText(error);
    reapLater(child);
    return std::nullopt;
}

QByteArrayList currentEnvironment()
{
    QByteArrayList entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
        entries.append(QByteArray(*entry));
    return entries;
}

}
