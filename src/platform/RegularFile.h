#pragma once

#include <QByteArray>
#include <QString>

#include <variant>

namespace tessera {

// Reads files that come from outside the program (bundles, string tables, property lists):
// regular files only, never through a symbolic link, never more than a given size.
class RegularFile {
public:
    enum class Failure {
        unreadable, // missing, no permission, or an error while reading
        notRegular, // a folder, a device, a pipe, or a symbolic link
        tooLarge,   // larger than the limit the caller allows
    };

    static std::variant<QByteArray, Failure> read(const QString& path, qint64 limit);

    // The same for a file the caller has opened (with O_NONBLOCK, so that a pipe cannot block).
    static std::variant<QByteArray, Failure> readDescriptor(int descriptor, qint64 limit);
};

}
