/*
 * Reads regular files under a byte limit, from a path or an already open descriptor. A path goes
 * through open(), which hands back an owning descriptor; the reading functions take a bare one,
 * check its type with checkRegular() and then call Reader::next() until it answers 0 or an error.
 * The Reader keeps its own place in the file and counts the bytes it got, and that count, not the
 * reported size, decides when the limit is passed. Failures travel as values with the errno beside
 * them, which read() and readDescriptor() drop.
 */
#include "RegularFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace tessera {
namespace {

using Error = RegularFile::Error;
using Failure = RegularFile::Failure;

// Pieces that stay in the cache between the read and whatever takes them (a hash runs at the
// speed of one in memory this way).
constexpr qsizetype kPieceBytes = 64 * 1024;

// Nothing means the descriptor is a regular file. `status` is then filled in, and readAll() and
// readPieces() take the reported size from it.
std::optional<Error> checkRegular(int descriptor, struct stat& status)
{
    if (::fstat(descriptor, &status) != 0)
        return Error{Failure::unreadable, errno};
    if (!S_ISREG(status.st_mode))
        return Error{Failure::notRegular, 0};
    return std::nullopt;
}

}

// A negative limit counts as 0 and a negative offset as the start of the file.
RegularFile::Reader::Reader(int descriptor, qint64 limit, Beyond beyond, qint64 offset)
    : m_descriptor(descriptor)
    // One byte past the limit is read to see a file that goes on, so the limit itself stays below
    // the largest number.
    , m_limit(std::clamp<qint64>(limit, 0, std::numeric_limits<qint64>::max() - 1))
    , m_beyond(beyond)
    , m_offset(std::max<qint64>(offset, 0))
{
}

// Makes at most one successful pread per call, so a piece may be shorter than `capacity` and
// callers must loop until 0. The end or an error sets m_ended, after which each call answers 0: an
// error is reported once only.
std::variant<qsizetype, RegularFile::Error> RegularFile::Reader::next(char* buffer, qsizetype capacity)
{
    if (m_ended || capacity <= 0)
        return qsizetype(0);
    // With a limit of 10, `refused` leaves room for 11 bytes: a file of 10 still gets one more
    // read, which finds the end, while an 11th byte proves the file too large. `unread` stops at
    // 10 without another read.
    const qint64 room = (m_beyond == Beyond::refused ? m_limit + 1 : m_limit) - m_total;
    if (room <= 0) {
        m_ended = true;
        return qsizetype(0);
    }
    const size_t wanted = static_cast<size_t>(std::min<qint64>(capacity, room));
    for (;;) {
        // pread takes the position from the Reader's own count and leaves the descriptor's file
        // position alone. A call interrupted by a signal has read nothing, so it is repeated at
        // the same place.
        const ssize_t count = ::pread(m_descriptor, buffer, wanted, static_cast<off_t>(m_offset + m_total));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            m_ended = true;
            return Error{Failure::unreadable, errno};
        }
        if (count == 0) {
            m_ended = true;
            return qsizetype(0);
        }
        m_total += count;
        // Reached only under `refused`, since `unread` never asks for more than the limit. The
        // extra byte is in the buffer and in total() by now, but the caller gets the error instead
        // of a count.
        if (m_total > m_limit) {
            m_ended = true;
            return Error{Failure::tooLarge, 0};
        }
        return static_cast<qsizetype>(count);
    }
}

std::variant<FileDescriptor, RegularFile::Error> RegularFile::open(const QString& path, Links links)
{
    const QByteArray encoded = QFile::encodeName(path);
    // A NUL inside the name would end the C string early, and the system calls would see a
    // different, shorter path.
    if (encoded.isEmpty() || encoded.contains('\0'))
        return Error{Failure::unreadable, ENOENT};

    // Devices are not even opened (opening some has effects). O_NOFOLLOW refuses a link in the
    // last component; O_NONBLOCK keeps a pipe put in the file's place from blocking the open. The
    // type is checked again on the opened descriptor, so nothing can be swapped in between the
    // check and the read.
    struct stat before {};
    // lstat describes the link itself, which then fails the regular file test below; stat
    // describes what the link leads to.
    const int looked = links == Links::refuse ? ::lstat(encoded.constData(), &before) : ::stat(encoded.constData(), &before);
    if (looked != 0)
        return Error{Failure::unreadable, errno};
    if (!S_ISREG(before.st_mode))
        return Error{Failure::notRegular, 0};
    const int noFollow = links == Links::refuse ? O_NOFOLLOW : 0;
    FileDescriptor file(::open(encoded.constData(), O_RDONLY | noFollow | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    // Under `refuse`, ELOOP here means that a link took the file's place after the lstat, so it
    // gets the same answer as a link found there.
    if (!file.valid())
        return errno == ELOOP ? Error{Failure::notRegular, 0} : Error{Failure::unreadable, errno};
    struct stat status {};
    if (const auto failure = checkRegular(file.get(), status))
        return *failure;
    return file;
}

std::variant<QByteArray, RegularFile::Failure> RegularFile::read(const QString& path, qint64 limit, Links links)
{
    auto opened = open(path, links);
    if (const Error* error = std::get_if<Error>(&opened))
        return error->failure;
    // `opened` keeps the FileDescriptor alive while the bare number is in use.
    return readDescriptor(std::get<FileDescriptor>(opened).get(), limit);
}

std::variant<QByteArray, RegularFile::Failure> RegularFile::readDescriptor(int descriptor, qint64 limit)
{
    auto bytes = readAll(descriptor, limit);
    if (const Error* error = std::get_if<Error>(&bytes))
        return error->failure;
    return std::get<QByteArray>(std::move(bytes));
}

std::variant<QByteArray, RegularFile::Error> RegularFile::readAll(int descriptor, qint64 limit)
{
    // The same clamp as in Reader, so that both apply one limit and `limit + 1` below cannot
    // overflow.
    limit = std::clamp<qint64>(limit, 0, std::numeric_limits<qint64>::max() - 1);
    struct stat status {};
    if (const auto failure = checkRegular(descriptor, status))
        return *failure;
    // Refuses by the reported size before allocating anything; a file that reports too little is
    // still caught by the Reader.
    if (status.st_size > limit)
        return Error{Failure::tooLarge, 0};

    // The size is a hint: room for one byte more shows the end, or a file that has grown.
    QByteArray bytes;
    Reader reader(descriptor, limit);
    try {
        bytes.resize(static_cast<qsizetype>(status.st_size) + 1);
        for (;;) {
            // Only a full buffer grows. A file that reports 0 starts with 1 byte, then gets 4098,
            // then 12292, up to limit + 1. The total is at most the limit here, so each resize
            // adds room; without it next() would get a capacity of 0 and its answer would look
            // like the end.
            if (reader.total() == bytes.size())
                bytes.resize(static_cast<qsizetype>(std::min<qint64>(limit + 1, reader.total() * 2 + 4096)));
            const qint64 at = reader.total();
            const auto count = reader.next(bytes.data() + at, bytes.size() - at);
            if (const Error* error = std::get_if<Error>(&count))
                return *error;
            if (std::get<qsizetype>(count) == 0)
                break;
        }
    } catch (const std::bad_alloc&) {
        return Error{Failure::unreadable, ENOMEM};
    }
    // Cuts off the unused tail: a file of 100 bytes was read into at least 101.
    bytes.truncate(static_cast<qsizetype>(reader.total()));
    return bytes;
}

std::optional<RegularFile::Error> RegularFile::readPieces(int descriptor, qint64 limit,
                                                          const std::function<bool(QByteArrayView)>& take, Beyond beyond)
{
    struct stat status {};
    if (const auto failure = checkRegular(descriptor, status))
        return failure;
    // Under `unread` a larger file is fine, as only its first `limit` bytes are wanted.
    if (beyond == Beyond::refused && status.st_size > limit)
        return Error{Failure::tooLarge, 0};
    // One buffer serves all pieces, so the view given to `take` holds good only during that call.
    char piece[kPieceBytes];
    Reader reader(descriptor, limit, beyond);
    for (;;) {
        const auto count = reader.next(piece, kPieceBytes);
        if (const Error* error = std::get_if<Error>(&count))
            return *error;
        if (std::get<qsizetype>(count) == 0)
            return std::nullopt;
        if (!take(QByteArrayView(piece, std::get<qsizetype>(count))))
            return std::nullopt;
    }
}

std::variant<QByteArray, RegularFile::Error> RegularFile::readAt(int descriptor, qint64 offset, qint64 length)
{
    struct stat status {};
    if (const auto failure = checkRegular(descriptor, status))
        return *failure;
    // A length of 0 passes and gives an empty array without a read, wherever the offset lies.
    if (offset < 0 || length < 0)
        return Error{Failure::unreadable, EINVAL};
    QByteArray bytes;
    try {
        bytes.resize(static_cast<qsizetype>(length));
    } catch (const std::bad_alloc&) {
        return Error{Failure::unreadable, ENOMEM};
    }
    // The limit equals the length wanted, so bytes after the range are neither read nor an error.
    Reader reader(descriptor, length, Beyond::unread, offset);
    while (reader.total() < length) {
        const qint64 at = reader.total();
        const auto count = reader.next(bytes.data() + at, bytes.size() - at);
        if (const Error* error = std::get_if<Error>(&count))
            return *error;
        // The file ended inside the range: 20 bytes from offset 90 of a 100-byte file give 10,
        // then 0, and the 10 are discarded.
        if (std::get<qsizetype>(count) == 0)
            return Error{Failure::unreadable, EIO};
    }
    return bytes;
}

}
