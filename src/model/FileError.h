#pragma once

#include "model/Result.h"

#include <QString>

namespace tessera {

// Why reading, decoding, validating or writing a file failed. `reason` is a plain English sentence
// for developers and error texts (with the path of a file or of a JSON value where one applies).
struct FileError {
    enum class Kind {
        unreadable,  // missing, no permission, or an input error
        notRegular,  // a folder, a pipe, a device or a socket where a file was expected
        tooLarge,    // at or above the size limit of the read
        undecodable, // not JSON, or a value missing or of the wrong kind
        corrupt,     // decoded, but the layout breaks a rule of a stored layout
        unencodable, // a value that JSON cannot express, such as a non-finite number
        unwritable,  // a folder or a file could not be created, written, synced or renamed
    };

    Kind kind;
    QString reason;

    bool operator==(const FileError&) const = default;
};

template <typename T>
using FileResult = Result<T, FileError>;

}
