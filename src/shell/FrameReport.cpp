/*
 * Writes monotonic timestamps to a descriptor inherited through the environment. The constructor
 * keeps the descriptor only if it is open for writing and makes it non-blocking, so a full pipe
 * fails the write in report() instead of stalling the caller.
 */
#include "FrameReport.h"

#include <QByteArray>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace tessera {

FrameReport::FrameReport(FileDescriptor descriptor) : m_descriptor(std::move(descriptor))
{
    const int fd = m_descriptor.get();
    const int mode = fd >= 0 ? ::fcntl(fd, F_GETFL) : -1;
    if (mode < 0 || (mode & O_ACCMODE) == O_RDONLY) {
        // Not ours to close: whatever the number names stays as it was.
        m_descriptor.release();
        return;
    }
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fcntl(fd, F_SETFL, mode | O_NONBLOCK);
}

FrameReport FrameReport::fromEnvironment()
{
    const QByteArray text = qgetenv(kVariable);
    qunsetenv(kVariable);
    // Nine digits at most keep the sum below within an int: 999999999 fits, while ten digits could
    // overflow.
    if (text.isEmpty() || text.size() > 9)
        return {};
    int fd = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return {};
        fd = fd * 10 + (c - '0');
    }
    // The standard streams are never taken over.
    if (fd <= STDERR_FILENO)
        return {};
    return FrameReport(FileDescriptor(fd));
}

void FrameReport::report() const
{
    if (!enabled())
        return;
    const QByteArray line = QByteArray::number(now()) + '\n';
    // Only an interrupted write is tried again; any other failure, such as a full pipe, drops the
    // line.
    ssize_t written = -1;
    do
        written = ::write(m_descriptor.get(), line.constData(), size_t(line.size()));
    while (written < 0 && errno == EINTR);
}

qint64 FrameReport::now()
{
    timespec time{};
    ::clock_gettime(CLOCK_MONOTONIC, &time);
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

}
