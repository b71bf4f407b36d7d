/*
 * Turns the bytes of a ".strings" table into a hash of keys and values, or into the first error
 * met and its line. read() loads a file and hands its bytes to parse(), which checks the size,
 * decodes to UTF-16 text, refuses a NUL and runs a Parser over the result. The parser's methods
 * share one cursor and one error slot: a helper that fails fills the slot and returns false or
 * nothing, and run() passes the error on. Entries read before an error are dropped with the table.
 */
#include "StringsFile.h"

#include "RegularFile.h"

#include <optional>

namespace tessera {
namespace {

using Kind = StringsError::Kind;

// The line of a position: line breaks are \n, \r\n and a lone \r.
int lineAt(QStringView text, qsizetype position)
{
    int line = 1;
    for (qsizetype i = 0; i < position && i < text.size(); ++i) {
        if (text[i] == u'\n' || (text[i] == u'\r' && (i + 1 >= text.size() || text[i + 1] != u'\n')))
            ++line;
    }
    return line;
}

// Offset of the first byte that does not begin a well-formed UTF-8 sequence (no overlong forms,
// no surrogates, nothing above U+10FFFF), or nothing when all of it is well formed.
std::optional<qsizetype> firstInvalidUtf8(QByteArrayView bytes)
{
    // Unsigned, because a plain char may be signed: bytes from 0x80 up would then be negative and
    // pass for ASCII below.
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        const unsigned char lead = data[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        char32_t minimum = 0;
        char32_t point = 0;
        // The leading one bits give the length, and `minimum` is the smallest code point that
        // needs that length. For 0xC3 0xA9 the lead leaves 3, and the loop below makes it (3 << 6)
        // | 0x29 = 0xE9.
        if ((lead & 0xE0) == 0xC0) {
            length = 2, minimum = 0x80, point = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, minimum = 0x800, point = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, minimum = 0x10000, point = lead & 0x07;
        } else {
            // A continuation byte (10xxxxxx) or a byte from 0xF8 up cannot lead a sequence.
            return i;
        }
        // Has to come before the loop, which reads data[i + k] without a bounds check of its own.
        if (size - i < length)
            return i;
        for (int k = 1; k < length; ++k) {
            if ((data[i + k] & 0xC0) != 0x80)
                return i;
            point = (point << 6) | (data[i + k] & 0x3F);
        }
        // The bit patterns alone let these through: 0xC0 0x80 decodes to 0, below the minimum of
        // 0x80, and 0xF4 0x90 0x80 0x80 to 0x110000, above the last code point.
        if (point < minimum || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return i;
        i += length;
    }
    return std::nullopt;
}

// Picks the encoding by the byte-order mark and returns text without the mark. Both paths check
// the input themselves, since QString::fromUtf8 would quietly put replacement characters where
// bytes are malformed. Empty input takes the UTF-8 path and gives an empty text.
std::variant<QString, StringsError> decode(QByteArrayView bytes)
{
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const bool littleEndian = bytes.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE;
    const bool bigEndian = bytes.size() >= 2 && byte(0) == 0xFE && byte(1) == 0xFF;

    if (!littleEndian && !bigEndian) {
        if (bytes.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF)
            bytes = bytes.sliced(3);
        if (const auto invalid = firstInvalidUtf8(bytes)) {
            // Bytes below 0x80 are the same characters in UTF-8, so lines count on the bytes.
            const QString before = QString::fromLatin1(bytes.first(*invalid));
            return StringsError{Kind::invalidEncoding, lineAt(before, before.size())};
        }
        return QString::fromUtf8(bytes);
    }

    // `byte` captures `bytes` by reference, so from here on its index 0 is the first byte after
    // the mark.
    bytes = bytes.sliced(2);
    QString text;
    // Rounds down: an odd last byte gets no character, and the lines before it can still be
    // counted for the error.
    text.resize(bytes.size() / 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // After the mark FF FE, the bytes 41 00 give high 0x00 and low 0x41, the letter A.
        const char16_t high = littleEndian ? byte(2 * i + 1) : byte(2 * i);
        const char16_t low = littleEndian ? byte(2 * i) : byte(2 * i + 1);
        text[i] = QChar(static_cast<char16_t>((high << 8) | low));
    }
    if (bytes.size() % 2 != 0)
        return StringsError{Kind::invalidEncoding, lineAt(text, text.size())};
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A proper pair is stepped over as a whole, so a surrogate that reaches the next test has
        // no partner.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (text[i].isSurrogate())
            return StringsError{Kind::invalidEncoding, lineAt(text, i)};
    }
    return text;
}

bool isUnquotedCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_'
        || u == u'$' || u == u'/' || u == u':' || u == u'.' || u == u'-';
}

// A fixed set: a no-break space (U+00A0) is not in it and is a syntax error outside quotes and
// comments.
bool isSpace(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x09 && u <= 0x0D) || u == u' ' || u == 0x2028 || u == 0x2029;
}

// Gives -1 for a character that is no hexadecimal digit; hexUnit() relies on that sign to find the
// end of the digits.
int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// One pass over the text, without going back. The parser holds only a view, so the text must
// outlive it, and since run() does not reset the cursor, each parser serves one run.
class Parser {
public:
    explicit Parser(QStringView text)
        : m_text(text)
    {
    }

    // Each round of the loop reads one entry: "a = b; c;" gives a the value b, and c itself as
    // value.
    std::variant<StringsTable, StringsError> run()
    {
        StringsTable table;
        while (true) {
            if (!skipSpace())
                return *m_error;
            // Only between entries may the text end; after a key, an equals sign or a value the
            // end is an error.
            if (atEnd())
                return table;
            std::optional<QString> key = token(Kind::expectedKey);
            if (!key)
                return *m_error;
            if (!skipSpace())
                return *m_error;
            if (atEnd())
                return fail(Kind::expectedSemicolon, m_position);
            if (peek() == u';') {
                ++m_position;
                table.insert(*key, *key);
                continue;
            }
            if (peek() != u'=')
                return fail(Kind::expectedSemicolon, m_position);
            ++m_position;
            if (!skipSpace())
                return *m_error;
            // At the end of the text peek() gives a null character, which begins no token, so "a
            // =" fails with expectedValue.
            std::optional<QString> value = token(Kind::expectedValue);
            if (!value)
                return *m_error;
            if (!skipSpace())
                return *m_error;
            if (atEnd() || peek() != u';')
                return fail(Kind::expectedSemicolon, m_position);
            ++m_position;
            table.insert(*key, *value);
        }
    }

private:
    bool atEnd() const { return m_position >= m_text.size(); }
    // Beyond the end this gives a null character, which equals none of the characters tested for,
    // so callers may look ahead freely. parse() has refused NUL in the text, so the two cannot be
    // confused.
    QChar peek(qsizetype ahead = 0) const
    {
        return m_position + ahead < m_text.size() ? m_text[m_position + ahead] : QChar();
    }

    StringsError fail(Kind kind, qsizetype position)
    {
        m_error = StringsError{kind, lineAt(m_text, position)};
        return *m_error;
    }

    // Skips whitespace and comments; false (with the error set) on an unterminated comment.
    bool skipSpace()
    {
        while (!atEnd()) {
            const QChar c = peek();
            if (isSpace(c)) {
                ++m_position;
            } else if (c == u'/' && peek(1) == u'/') {
                while (!atEnd() && peek() != u'\n' && peek() != u'\r')
                    ++m_position;
            } else if (c == u'/' && peek(1) == u'*') {
                const qsizetype start = m_position;
                const qsizetype end = m_text.indexOf(u"*/", m_position + 2);
                if (end < 0) {
                    fail(Kind::unterminatedComment, start);
                    return false;
                }
                m_position = end + 2;
            } else {
                // A lone slash also ends up here, as it may begin an unquoted token.
                return true;
            }
        }
        return true;
    }

    // A quoted or unquoted token; `expected` is the error when neither begins here.
    std::optional<QString> token(Kind expected)
    {
        const QChar c = peek();
        if (c == u'"' || c == u'\'')
            return quoted(c);
        if (!isUnquotedCharacter(c)) {
            fail(expected, m_position);
            return std::nullopt;
        }
        const qsizetype start = m_position;
        // Comments are recognised only between tokens: the slash belongs to the unquoted
        // characters, so "a//b = c;" has the key a//b.
        while (!atEnd() && isUnquotedCharacter(peek()))
            ++m_position;
        return m_text.sliced(start, m_position - start).toString();
    }

    // Starts on the opening quote and leaves the cursor behind the closing one. The other kind of
    // quote and line breaks are ordinary content. A missing end is reported at the line of the
    // opening quote, because the scan has by then run to the end of the text.
    std::optional<QString> quoted(QChar quote)
    {
        const qsizetype start = m_position++;
        QString result;
        while (true) {
            if (atEnd()) {
                fail(Kind::unterminatedString, start);
                return std::nullopt;
            }
            const QChar c = m_text[m_position];
            if (c == quote) {
                ++m_position;
                return result;
            }
            if (c != u'\\') {
                result.append(c);
                ++m_position;
                continue;
            }
            if (!escape(result, start))
                return std::nullopt;
        }
    }

    // Reads one escape at the backslash under the cursor and appends what it stands for.
    bool escape(QString& result, qsizetype stringStart)
    {
        const qsizetype at = m_position++;
        if (atEnd()) {
            fail(Kind::unterminatedString, stringStart);
            return false;
        }
        const QChar c = m_text[m_position++];
        switch (c.unicode()) {
        case u'n': result.append(u'\n'); return true;
        case u't': result.append(u'\t'); return true;
        case u'r': result.append(u'\r'); return true;
        case u'a': result.append(QChar(0x07)); return true;
        case u'b': result.append(QChar(0x08)); return true;
        case u'f': result.append(QChar(0x0C)); return true;
        case u'v': result.append(QChar(0x0B)); return true;
        case u'U':
        case u'u': return unicodeEscape(result, at);
        default: break;
        }
        if (c >= u'0' && c <= u'7') {
            int value = c.unicode() - u'0';
            // Takes three digits at most: \1012 is octal 101, the letter A, followed by the
            // character 2.
            for (int digits = 1; digits < 3 && !atEnd() && peek() >= u'0' && peek() <= u'7'; ++digits)
                value = value * 8 + (m_text[m_position++].unicode() - u'0');
            if (value == 0) {
                fail(Kind::nulCharacter, at);
                return false;
            }
            // Octal escapes above 0x7F name characters of the NeXTSTEP encoding; nobody writes them.
            if (value > 0x7F) {
                fail(Kind::invalidEscape, at);
                return false;
            }
            result.append(QChar(value));
            return true;
        }
        // Any other escaped character, quotes, backslash and line breaks included, stands for itself.
        result.append(c);
        return true;
    }

    // Reads up to four digits and stops at the first character that is none, so \U41g gives 0x41
    // and leaves the g. Four digits reach 0xFFFF at most, so the cast loses nothing.
    std::optional<char16_t> hexUnit()
    {
        int value = 0;
        int digits = 0;
        while (digits < 4 && !atEnd() && hexValue(peek()) >= 0) {
            value = value * 16 + hexValue(m_text[m_position++]);
            ++digits;
        }
        if (digits == 0)
            return std::nullopt;
        return static_cast<char16_t>(value);
    }

    // Called with the cursor behind the u. \UD83D\UDE00 is appended as two units that together are
    // U+1F600; a low surrogate that comes first is refused.
    bool unicodeEscape(QString& result, qsizetype at)
    {
        const std::optional<char16_t> unit = hexUnit();
        if (!unit) {
            fail(Kind::invalidEscape, at);
            return false;
        }
        if (*unit == 0) {
            fail(Kind::nulCharacter, at);
            return false;
        }
        if (QChar::isLowSurrogate(*unit)) {
            fail(Kind::invalidEscape, at);
            return false;
        }
        if (!QChar::isHighSurrogate(*unit)) {
            result.append(QChar(*unit));
            return true;
        }
        // A high surrogate must be followed at once by an escaped low surrogate.
        if (peek() != u'\\' || (peek(1) != u'U' && peek(1) != u'u')) {
            fail(Kind::invalidEscape, at);
            return false;
        }
        m_position += 2;
        const std::optional<char16_t> low = hexUnit();
        if (!low || !QChar::isLowSurrogate(*low)) {
            fail(Kind::invalidEscape, at);
            return false;
        }
        result.append(QChar(*unit));
        result.append(QChar(*low));
        return true;
    }

    QStringView m_text;
    qsizetype m_position = 0;
    // Set by fail() before a helper returns false or nothing, which is why run() may dereference
    // it without a test.
    std::optional<StringsError> m_error;
};

}

// Checks the size itself, as callers may bring bytes that did not come through read(). Empty input
// is a valid, empty table.
std::variant<StringsTable, StringsError> StringsFile::parse(QByteArrayView bytes)
{
    if (bytes.size() > kMaxBytes)
        return StringsError{Kind::tooLarge, 0};
    auto decoded = decode(bytes);
    if (auto* error = std::get_if<StringsError>(&decoded))
        return *error;
    const QString& text = std::get<QString>(decoded);
    // A NUL outside quotes would otherwise read as the end of a token.
    if (const qsizetype nul = text.indexOf(QChar(0)); nul >= 0)
        return StringsError{Kind::nulCharacter, lineAt(text, nul)};
    // The parser views `text`, which `decoded` keeps alive until run() returns; tokens are copied
    // out, so the table depends on neither.
    return Parser(text).run();
}

std::variant<StringsTable, StringsError> StringsFile::read(const QString& path)
{
    const auto result = RegularFile::read(path, kMaxBytes);
    if (const auto* failure = std::get_if<RegularFile::Failure>(&result))
        return StringsError{*failure == RegularFile::Failure::tooLarge ? Kind::tooLarge : Kind::unreadable, 0};
    return parse(std::get<QByteArray>(result));
}

}
