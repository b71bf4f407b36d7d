#pragma once

#include "platform/FileDescriptor.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>
#include <variant>

namespace tessera {

// Reads files that come from outside the program (bundles, string tables, property lists,
// pictures): regular files only, never more than a given size, and by default never through a
// symbolic link. Every read of such a file, whole or in pieces, goes through `Reader`, so that
// one loop holds one limit rule for all callers.
class RegularFile {
public:
    enum class Failure {
        unreadable, // missing, no permission, or an error while reading
        notRegular, // a folder, a device, a pipe, or a symbolic link not to be followed
        tooLarge,   // larger than the limit the caller allows
    };

    // A failure with the system's error number behind it, where there is one (else 0).
    struct Error {
        Failure failure = Failure::unreadable;
        int code = 0;

        bool operator==(const Error&) const = default;
    };

    // Whether a symbolic link in the last component is refused or followed to what it names,
    // which must then be a regular file itself.
    enum class Links { refuse, follow };

    // What a read does about bytes past its limit.
    enum class Beyond {
        refused, // the file must end within the limit; one that holds more, or grows past it while
                 // it is read, is `tooLarge`, never cut short
        unread,  // the limit marks the end of the part wanted; what follows is not read
    };

    // The bounded read loop: an open file read from `offset` in pieces, at most `limit` bytes in
    // all. The size the file reports is never trusted (it may change, and /proc files say 0);
    // only the bytes read count.
    class Reader {
    public:
        Reader(int descriptor, qint64 limit, Beyond beyond = Beyond::refused, qint64 offset = 0);

        // Reads the next bytes into `buffer` (capacity at least 1): how many, 0 at the end.
        [[nodiscard]] std::variant<qsizetype, Error> next(char* buffer, qsizetype capacity);
        // The bytes read so far.
        qint64 total() const { return m_total; }

    private:
        int m_descriptor;
        qint64 m_limit;
        Beyond m_beyond;
        qint64 m_offset;
        qint64 m_total = 0;
        bool m_ended = false;
    };

    [[nodiscard]] static std::variant<QByteArray, Failure> read(const QString& path, qint64 limit, Links links = Links::refuse);

    // The same for a file the caller has opened (with O_NONBLOCK, so that a pipe cannot block).
    [[nodiscard]] static std::variant<QByteArray, Failure> readDescriptor(int descriptor, qint64 limit);

    // The opening of read(): a regular file, checked before it is opened (devices are never
    // opened) and again on the descriptor, so nothing can be swapped in between.
    [[nodiscard]] static std::variant<FileDescriptor, Error> open(const QString& path, Links links = Links::refuse);

    // readDescriptor() with the system's error number.
    [[nodiscard]] static std::variant<QByteArray, Error> readAll(int descriptor, qint64 limit);

    // Hands the bytes of an open regular file to `take`, piece by piece from its start, without
    // holding the whole file. `take` answers whether to go on; nothing when the file was read
    // to its end or `take` stopped it.
    [[nodiscard]] static std::optional<Error> readPieces(int descriptor, qint64 limit, const std::function<bool(QByteArrayView)>& take,
                                                         Beyond beyond = Beyond::refused);

    // Exactly `length` bytes of an open regular file from `offset`; a file that ends before is
    // `unreadable` with EIO.
    [[nodiscard]] static std::variant<QByteArray, Error> readAt(int descriptor, qint64 offset, qint64 length);
};

}
