#pragma once

#include "platform/FileDescriptor.h"
#include "updater/UpdateFailure.h"

#include <QByteArray>
#include <QFuture>

#include <memory>
#include <optional>

class QThreadPool;

namespace tessera {

// A file written from a stream of chunks on a pool of one thread, in the order given, so that a
// disk that is slow to take them never holds up the thread that hands them over. That thread
// only queues; it learns of write errors from `failure` and `close`.
class FileStream {
public:
    // `pool` runs one task at a time and outlives every task handed to it.
    FileStream(FileDescriptor file, QThreadPool& pool);
    // Drops the chunks not yet written; a write under way ends on its own, and the file is closed
    // once the last task lets go of it.
    ~FileStream();
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    void write(QByteArray chunk);
    // Bytes handed over and not written yet.
    qint64 backlog() const;
    // The first write error, once one has happened.
    std::optional<UpdateFailure> failure() const;
    // Finishes once every chunk handed over so far is written (or dropped after an error).
    QFuture<void> flushed() const { return m_last; }
    // Closes the file after the last chunk: the first write error, or the close's own.
    QFuture<UpdateResult<void>> close();

private:
    struct Sink;

    std::shared_ptr<Sink> m_sink;
    QThreadPool& m_pool;
    qint64 m_handed = 0;
    QFuture<void> m_last;
};

}
