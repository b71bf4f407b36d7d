#include "platform/StringsFile.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using tessera::StringsError;
using tessera::StringsFile;
using tessera::StringsTable;
using Kind = tessera::StringsError::Kind;
using Parsed = std::variant<StringsTable, StringsError>;

namespace {

// Encodes text as UTF-16 behind a byte-order mark. Shifting and masking make the result
// independent of the host's byte order: the letter a, 0x0061, becomes 61 00 in little endian and
// 00 61 in big endian. Code units are copied one by one without checking, so lone or reversed
// surrogates survive and can serve as malformed input.
QByteArray utf16(const QString& text, bool littleEndian)
{
    QByteArray bytes = littleEndian ? QByteArray("\xff\xfe") : QByteArray("\xfe\xff");
    for (const QChar c : text) {
        const char high = static_cast<char>(c.unicode() >> 8);
        const char low = static_cast<char>(c.unicode() & 0xff);
        bytes.append(littleEndian ? low : high);
        bytes.append(littleEndian ? high : low);
    }
    return bytes;
}

// Returns the variant rather than the bare error, so that it compares directly with what parse and
// read return.
Parsed error(Kind kind, int line)
{
    return StringsError{kind, line};
}

}

TEST(StringsFile, ReadsEntries)
{
    struct Case {
        const char* name;
        QByteArray input;
        StringsTable expected;
    };
    // Octal escapes take at most three digits: in \0102 the parser reads \010, a backspace, and
    // leaves the 2 as text. Unicode escapes take up to four hex digits after either U or u, so
    // \U41 is the letter A, and two of them may form a surrogate pair. A backslash before a
    // character without special meaning just drops out, as in \y. Input without entries is an
    // empty table and not an error.
    const Case cases[] = {
        {"empty", "", {}},
        {"only comments", "/* a */ // b\n  \t/**/", {}},
        {"one entry", "\"done\" = \"Fertig\";", {{"done", "Fertig"}}},
        {"spacing and comments between tokens",
         "/* header */\n\"a\"/*x*/=/*y*/\"b\" /*z*/ ; // tail\n\"c\"\n=\n\"d\"\n;",
         {{"a", "b"}, {"c", "d"}}},
        {"unquoted key and value", "CFBundleName = Notes-2.0_beta;", {{"CFBundleName", "Notes-2.0_beta"}}},
        {"unquoted with Apple's other characters", "path = /usr/local:$HOME;", {{"path", "/usr/local:$HOME"}}},
        {"bare key stands for itself", "\"Cancel\";\nOK;", {{"Cancel", "Cancel"}, {"OK", "OK"}}},
        {"single quotes", "'a' = 'say \"hi\"';", {{"a", "say \"hi\""}}},
        {"later entry wins", "\"a\" = \"1\";\n\"a\" = \"2\";", {{"a", "2"}}},
        {"empty key and value", "\"\" = \"\";", {{"", ""}}},
        {"comment markers inside quotes", "\"a\" = \"/* not */ // kept\";", {{"a", "/* not */ // kept"}}},
        {"literal line break", "\"a\" = \"one\ntwo\";", {{"a", "one\ntwo"}}},
        {"escapes", R"("e" = "q\" b\\ n\n t\t r\r a\a b\b f\f v\v s\' x\y";)",
         {{"e", "q\" b\\ n\n t\t r\r a\a b\b f\f v\v s' xy"}}},
        {"octal escapes", R"("o" = "\101\0102\7";)", {{"o", "A\b2\a"}}},
        {"unicode escapes", R"("u" = "\U00e9\u20AC\U41";)", {{"u", QString::fromUtf8("é€A")}}},
        {"surrogate pair escape", R"("s" = "\UD83D\uDE00";)", {{"s", QString::fromUtf8("\xF0\x9F\x98\x80")}}},
        {"percent placeholders untouched", "\"n\" = \"%@ of %1$@ %%\";", {{"n", "%@ of %1$@ %%"}}},
        {"UTF-8 text", "\"name\" = \"日本語 — ünïcode 😀\";", {{"name", QString::fromUtf8("日本語 — ünïcode 😀")}}},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBF\"a\" = \"b\";", {{"a", "b"}}},
        {"UTF-16 little endian", utf16(QString::fromUtf8("\"名\" = \"😀\";"), true),
         {{QString::fromUtf8("名"), QString::fromUtf8("😀")}}},
        {"UTF-16 big endian", utf16(QString::fromUtf8("/* c */\n\"a\" = \"é\";"), false), {{"a", QString::fromUtf8("é")}}},
        {"line and paragraph separators are spaces", "\"a\"\u2028=\u2029\"b\";", {{"a", "b"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringsFile::parse(c.input), Parsed(c.expected)) << c.name;
}

TEST(StringsFile, ReportsMalformedInputWithItsLine)
{
    struct Case {
        const char* name;
        QByteArray input;
        Parsed expected;
    };
    const Case cases[] = {
        {"unterminated string", "\"a\" = \"b\";\n\"c\" = \"d;\n\n", error(Kind::unterminatedString, 2)},
        {"unterminated key", "\"abc", error(Kind::unterminatedString, 1)},
        {"backslash at the end", "\"a\" = \"b\\", error(Kind::unterminatedString, 1)},
        {"missing semicolon", "\"a\" = \"b\"\n\"c\" = \"d\";", error(Kind::expectedSemicolon, 2)},
        {"missing semicolon at the end", "\"a\" = \"b\"\n", error(Kind::expectedSemicolon, 2)},
        {"key without anything", "\"a\"", error(Kind::expectedSemicolon, 1)},
        {"missing equals", "\"a\" \"b\";", error(Kind::expectedSemicolon, 1)},
        {"missing value", "\"a\" = ;", error(Kind::expectedValue, 1)},
        {"value at the end", "\"a\" =", error(Kind::expectedValue, 1)},
        {"array value", "\"a\" = (\"b\");", error(Kind::expectedValue, 1)},
        {"stray character", "\r\n\r\n  # nope", error(Kind::expectedKey, 3)},
        {"lone carriage returns count", "\r\r\r=", error(Kind::expectedKey, 4)},
        {"stray semicolon", "\"a\" = \"b\";;", error(Kind::expectedKey, 1)},
        {"unterminated comment", "\"a\" = \"b\";\n/* open\n\n", error(Kind::unterminatedComment, 2)},
        {"unquoted non-ASCII", QByteArray("ключ = \"v\";"), error(Kind::expectedKey, 1)},
        {"lone high surrogate escape", R"("a" = "\UD83D";)", error(Kind::invalidEscape, 1)},
        {"high surrogate and a letter", R"("a" = "\UD83Dx";)", error(Kind::invalidEscape, 1)},
        {"high surrogate twice", R"("a" = "\UD83D\UD83D";)", error(Kind::invalidEscape, 1)},
        {"lone low surrogate escape", "\n" R"("a" = "\uDE00";)", error(Kind::invalidEscape, 2)},
        {"escape without digits", R"("a" = "\Uzz";)", error(Kind::invalidEscape, 1)},
        {"non-ASCII octal escape", R"("a" = "\377";)", error(Kind::invalidEscape, 1)},
        {"escaped NUL", R"("a" = "x\0";)", error(Kind::nulCharacter, 1)},
        {"escaped NUL as unicode", R"("a" = "\U0000";)", error(Kind::nulCharacter, 1)},
        {"written NUL", QByteArray("\"a\" = \"b\";\n\"c\0\" = \"d\";", 22), error(Kind::nulCharacter, 2)},
        {"invalid UTF-8", "\"a\" = \"b\";\n\"\xC3\x28\" = \"d\";", error(Kind::invalidEncoding, 2)},
        {"overlong UTF-8", "\"\xC0\xAF\" = \"x\";", error(Kind::invalidEncoding, 1)},
        {"UTF-8 surrogate", "\"\xED\xA0\x80\" = \"x\";", error(Kind::invalidEncoding, 1)},
        {"truncated UTF-8", "\"a\" = \"\xE2\x82", error(Kind::invalidEncoding, 1)},
        {"UTF-8 above U+10FFFF", "\"\xF4\x90\x80\x80\";", error(Kind::invalidEncoding, 1)},
        {"odd-length UTF-16", utf16("\"a\" = \"b\";\n", true) + "x", error(Kind::invalidEncoding, 2)},
        {"UTF-16 lone surrogate", utf16(QString("\"a\" = \"") + QChar(0xD800) + "\";", false),
         error(Kind::invalidEncoding, 1)},
        {"UTF-16 reversed pair", utf16(QString("\n\"") + QChar(0xDC00) + QChar(0xD800) + "\";", true),
         error(Kind::invalidEncoding, 2)},
        {"UTF-32 read as UTF-16", QByteArray("\xff\xfe\0\0\"\0\0\0", 8), error(Kind::nulCharacter, 1)},
        {"over the size bound", QByteArray(StringsFile::kMaxBytes + 1, ' '), error(Kind::tooLarge, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringsFile::parse(c.input), c.expected) << c.name;
}

TEST(StringsFile, NeverFailsBadlyOnMangledInput)
{
    // Every prefix and every single-byte change of a file that uses all of the syntax must give a
    // table or an error; sanitizers catch anything worse.
    const QByteArray valid = "\xEF\xBB\xBF/* c */ // d\n\"k\\\"\" = \"\\UD83D\\uDE00 \\101 \\n\";\nbare;\nu = v-1;\n";
    // The unchanged text has to parse, or the changes below would start from input that is already
    // refused.
    ASSERT_TRUE(std::holds_alternative<StringsTable>(StringsFile::parse(valid)));
    // Which of the two each call gives does not matter here, only that it gives one.
    const auto survives = [](QByteArrayView bytes) { static_cast<void>(StringsFile::parse(bytes)); };
    // Runs from the empty prefix up to and including the whole text, so the input is cut once at
    // every byte, also inside the byte-order mark and inside escapes.
    for (qsizetype length = 0; length <= valid.size(); ++length)
        survives(valid.first(length));
    // The length of 11 is needed to keep the bytes after the NUL. The set mixes the characters of
    // the syntax with bytes that matter to the encodings: 0xff and 0xfe make up the UTF-16 marks,
    // and 0xd8 can be the upper half of a high surrogate.
    const QByteArray replacements = QByteArray("\"\\/*;=\n\0\xff\xfe\xd8", 11);
    for (qsizetype i = 0; i < valid.size(); ++i) {
        for (const char replacement : replacements) {
            // A fresh copy for every replacement keeps the damage to one byte at a time.
            QByteArray mangled = valid;
            mangled[i] = replacement;
            survives(mangled);
            // Latin-1 maps each byte to exactly one code unit, so no change is lost on the way to
            // UTF-16. Even positions are tried in little endian, odd ones in big endian.
            survives(utf16(QString::fromLatin1(mangled), i % 2 == 0));
        }
    }
    // The fixed seed gives the same 2000 inputs on every run, so a failure can be repeated.
    QRandomGenerator random(20240601);
    for (int round = 0; round < 2000; ++round) {
        // Lengths run from 0 to 63, as the upper bound is exclusive.
        QByteArray noise(random.bounded(64), '\0');
        for (char& byte : noise)
            byte = replacements[random.bounded(static_cast<int>(replacements.size()))];
        survives(noise);
    }
}

TEST(StringsFile, ReadsRegularFilesWithinTheBoundOnly)
{
    QTemporaryDir folder;
    const QString dir = folder.path();
    // ASSERT_TRUE leaves with a bare return, so the lambda has to return void. The file is closed,
    // and its buffer written, when the lambda ends, before anything reads it.
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write("Localizable.strings", utf16("\"done\" = \"Klaar\";", true));
    // Well-formed apart from its size, which is nine bytes over the bound, so only the bound can
    // cause the refusal.
    write("Huge.strings", "\"a\" = \"" + QByteArray(StringsFile::kMaxBytes, 'x') + "\";");
    QFile::link(dir + "/Localizable.strings", dir + "/Link.strings");

    EXPECT_EQ(StringsFile::read(dir + "/Localizable.strings"), Parsed(StringsTable{{"done", "Klaar"}}));
    EXPECT_EQ(StringsFile::read(dir + "/Huge.strings"), error(Kind::tooLarge, 0));
    // The target parses, as shown above; it is the link itself that is refused, with the same kind
    // as a missing file or a folder.
    EXPECT_EQ(StringsFile::read(dir + "/Link.strings"), error(Kind::unreadable, 0));
    EXPECT_EQ(StringsFile::read(dir + "/Missing.strings"), error(Kind::unreadable, 0));
    EXPECT_EQ(StringsFile::read(dir), error(Kind::unreadable, 0));
}
