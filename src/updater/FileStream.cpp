/*
 * Writes chunks to a file in tasks on a pool and counts what has been written. The tasks and the
 * stream share one Sink, which keeps the file open until the last of them is done. The pool's
 * single thread gives the order: chunks are written as they were queued, and close runs behind
 * them.
 */
#include "updater/FileStream.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <cerrno>
#include <unistd.h>

namespace tessera {

// The counters are atomic because the handing thread reads them while a task writes. The file
// needs no lock, as only one task runs at a time.
struct FileStream::Sink {
    explicit Sink(FileDescriptor descriptor) : file(std::move(descriptor)) {}

    FileDescriptor file;
    std::atomic<qint64> written = 0;
    std::atomic<int> error = 0;
    std::atomic<bool> stopped = false;
};

FileStream::FileStream(FileDescriptor file, QThreadPool& pool) : m_sink(std::make_shared<Sink>(std::move(file))), m_pool(pool)
{
    // Gives flushed() a finished future to return before the first write.
    m_last = QtFuture::makeReadyFuture();
}

FileStream::~FileStream()
{
    m_sink->stopped = true;
}

void FileStream::write(QByteArray chunk)
{
    m_handed += chunk.size();
    m_last = QtConcurrent::run(&m_pool, [sink = m_sink, chunk = std::move(chunk)] {
        if (sink->stopped || sink->error)
            return;
        const char* data = chunk.constData();
        qsizetype left = chunk.size();
        while (left > 0) {
            const ssize_t count = ::write(sink->file.get(), data, size_t(left));
            if (count < 0) {
                if (errno == EINTR)
                    continue;
                sink->error = errno;
                return;
            }
            // A write may take only part: if 4 of 10 bytes are taken, the loop goes on with the
            // other 6.
            data += count;
            left -= count;
        }
        sink->written += chunk.size();
    });
}

qint64 FileStream::backlog() const
{
    // Chunks dropped after an error are never counted as written, so the difference would stay
    // above zero for good.
    return m_sink->error ? 0 : m_handed - m_sink->written;
}

std::optional<UpdateFailure> FileStream::failure() const
{
    if (const int error = m_sink->error)
        return UpdateFailure::file(error);
    return std::nullopt;
}

QFuture<UpdateResult<void>> FileStream::close()
{
    return QtConcurrent::run(&m_pool, [sink = m_sink]() -> UpdateResult<void> {
        if (const int error = sink->error)
            return UpdateFailure::file(error);
        // A delayed write error shows at the close.
        if (!sink->file.close())
            return UpdateFailure::file(errno);
        return {};
    });
}

}
