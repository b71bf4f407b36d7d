#pragma once

#include <QByteArray>
#include <QString>

#include <variant>

namespace tessera {

// Reads files that come from outside the program (bundles, string tables, property lists,
// pictures): regular files only, never more than a given size, and by default never through a
// symbolic link.
class RegularFile {
public:
    enum class Failure {
        unreadable, // missing, no permission, or an error while reading
        notRegular, // a folder, a device, a pipe, or a symbolic link not to be followed
        tooLarge,   // larger than the limit the caller allows
    };

    // Whether a symbolic link in the last component is refused or followed to what it names,
    // which must then be a regular file itself.
    enum class Links { refuse, follow };

    [[nodiscard]] static std::variant<QByteArray, Failure> read(const QString& path, qint64 limit, Links links = Links::refuse);

    // The same for a file the caller has opened (with O_NONBLOCK, so that a pipe cannot block).
    [[nodiscard]] static std::variant<QByteArray, Failure> readDescriptor(int descriptor, qint64 limit);
};

}
