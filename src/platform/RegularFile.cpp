#include "RegularFile.h"

#include "platform/FileDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessera {
namespace {

using Descriptor = FileDescriptor;

}

std::variant<QByteArray, RegularFile::Failure> RegularFile::read(const QString& path, qint64 limit, Links links)
{
    const QByteArray encoded = path.toLocal8Bit();
    if (encoded.isEmpty() || encoded.contains('\0'))
        return Failure::unreadable;

    // Devices are not even opened (opening some has effects). O_NOFOLLOW refuses a link in the
    // last component; O_NONBLOCK keeps a pipe put in the file's place from blocking the open. The
    // type is checked again on the opened descriptor, so nothing can be swapped in between the
    // check and the read.
    struct stat before {};
    const int looked = links == Links::refuse ? ::lstat(encoded.constData(), &before) : ::stat(encoded.constData(), &before);
    if (looked != 0)
        return Failure::unreadable;
    if (!S_ISREG(before.st_mode))
        return Failure::notRegular;
    const int noFollow = links == Links::refuse ? O_NOFOLLOW : 0;
    Descriptor file(::open(encoded.constData(), O_RDONLY | noFollow | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0)
        return errno == ELOOP ? Failure::notRegular : Failure::unreadable;

    return readDescriptor(file.get(), limit);
}

std::variant<QByteArray, RegularFile::Failure> RegularFile::readDescriptor(int descriptor, qint64 limit)
{
    struct stat status {};
    if (::fstat(descriptor, &status) != 0)
        return Failure::unreadable;
    if (!S_ISREG(status.st_mode))
        return Failure::notRegular;
    if (status.st_size > limit)
        return Failure::tooLarge;

    // The size may change while we read: read at most one byte past the limit to notice growth.
    QByteArray bytes;
    bytes.resize(static_cast<qsizetype>(status.st_size) + 1);
    qsizetype total = 0;
    while (true) {
        if (total == bytes.size()) {
            if (total > limit)
                return Failure::tooLarge;
            bytes.resize(std::min<qint64>(limit + 1, total * 2 + 4096));
        }
        const ssize_t count = ::read(descriptor, bytes.data() + total, static_cast<size_t>(bytes.size() - total));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return Failure::unreadable;
        }
        if (count == 0)
            break;
        total += count;
    }
    if (total > limit)
        return Failure::tooLarge;
    bytes.truncate(total);
    return bytes;
}

}
