#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <variant>

namespace tessera {

// Why a string table could not be read, and on which line (1-based; 0 for the file as a whole).
struct StringsError {
    enum class Kind {
        unreadable,          // missing, not a regular file, or not readable
        tooLarge,            // over StringsFile::kMaxBytes
        invalidEncoding,     // malformed UTF-8, odd-length or badly paired UTF-16
        nulCharacter,        // a NUL character, written or escaped
        unterminatedComment, // "/*" without "*/"
        unterminatedString,  // a quoted text without its closing quote
        invalidEscape,       // a malformed \U escape, a lone surrogate, a non-ASCII octal escape
        expectedKey,         // something other than a text where an entry must begin
        expectedValue,       // something other than a text after "="
        expectedSemicolon,   // an entry not closed by ";"
    };

    Kind kind;
    int line;

    bool operator==(const StringsError&) const = default;
};

// The text form of a ".strings" table: entries "key" = "value"; with C comments.
using StringsTable = QHash<QString, QString>;

// Reader of ".strings" tables, as found in Resources/<identifier>.lproj/ of bundles.
//
// Encoding: UTF-16 (either byte order) when the file starts with a byte-order mark, else UTF-8
// (a UTF-8 byte-order mark is skipped). Syntax: whitespace, /* */ and // comments between tokens;
// entries `key = value;` or `key;` (the key stands for its own value); a token is either quoted
// with " or ' or a run of the characters A-Z a-z 0-9 _ $ / : . -. Escapes inside quotes: \n \t \r
// \a \b \f \v, \ooo (octal, ASCII only), \Uxxxx and \uxxxx (one to four hexadecimal digits,
// surrogate pairs as two escapes in a row); a backslash before any other character stands for
// that character, so \" \' \\ work as expected. A later entry with the same key replaces an
// earlier one. A NUL character is refused wherever it appears: no text of ours may hold one.
class StringsFile {
public:
    static constexpr qint64 kMaxBytes = 4 * 1024 * 1024;

    [[nodiscard]] static std::variant<StringsTable, StringsError> parse(QByteArrayView bytes);

    // parse() of a regular file of at most kMaxBytes.
    [[nodiscard]] static std::variant<StringsTable, StringsError> read(const QString& path);
};

}
