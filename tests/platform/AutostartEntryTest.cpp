/*
 * Checks the reading and writing of autostart desktop entries. Text passes through two layers:
 * parse splits the file into keys and resolves the escapes of the values, and arguments then
 * splits an Exec value into words by the quoting rules. The functions quoted and escaped go the
 * other way, and one test sends paths through all four.
 */
#include "platform/AutostartEntry.h"
#include "support/QtPrinting.h"

#include <gtest/gtest.h>

namespace tessera {
namespace {

TEST(AutostartEntry, ReadsTheKeysOfItsOwnGroupOnly)
{
    // Spaces around "=" are dropped, a translated key is a key of its own, and a line without "="
    // is skipped without spoiling the rest.
    const auto entry = AutostartEntry::parse("# made by hand\n"
                                           "[Other]\nName=Wrong\n\n"
                                           "[Desktop Entry]\n"
                                           "Name = Tessera\n"
                                           "Name[de]=Tessera DE\n"
                                           "Comment=one\\stwo\\nthree\\\\four\\;five\n"
                                           "Hidden=false\n"
                                           "Hidden=true\n"
                                           "broken line\n"
                                           "[Desktop Action New]\nName=Action\n");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->value(QStringLiteral("Name")), QStringLiteral("Tessera"));
    EXPECT_EQ(entry->value(QStringLiteral("Name[de]")), QStringLiteral("Tessera DE"));
    // "\s", "\n" and "\\" are resolved, but "\;" keeps its backslash.
    EXPECT_EQ(entry->value(QStringLiteral("Comment")), QStringLiteral("one two\nthree\\four\\;five"));
    EXPECT_TRUE(entry->isTrue(QStringLiteral("Hidden"))) << "the last of a key given twice counts";
    EXPECT_FALSE(entry->isFalse(QStringLiteral("Hidden")));
    EXPECT_FALSE(entry->value(QStringLiteral("Exec")));
}

TEST(AutostartEntry, RefusesWhatIsNoEntry)
{
    EXPECT_FALSE(AutostartEntry::parse(""));
    EXPECT_FALSE(AutostartEntry::parse("[Other]\nExec=x\n"));
    // The bytes 0xff and 0xfe never occur in UTF-8, so the whole entry is refused although its
    // group and key are in order.
    EXPECT_FALSE(AutostartEntry::parse("[Desktop Entry]\nName=\xff\xfe\n")) << "not UTF-8";
}

TEST(AutostartEntry, ExecArguments)
{
    struct Row {
        const char* exec;
        std::optional<QStringList> arguments;
    };
    // Inside quotes a backslash is dropped only before a quote, a dollar sign, a backtick or
    // another backslash; "\n" stays two characters. "%%" becomes one percent sign, while "%U" is
    // handed on unchanged. Quotes may open in the middle of a word, and a blank line gives nothing
    // rather than an empty list.
    const Row rows[] = {
        {"tessera --login-item", QStringList{"tessera", "--login-item"}},
        {"  spaced\tout  ", QStringList{"spaced", "out"}},
        {"\"/opt/My Apps/Tessera\" --login-item", QStringList{"/opt/My Apps/Tessera", "--login-item"}},
        {"\"/a \\\"b\\\" \\$c \\`d\\` \\\\e\"", QStringList{"/a \"b\" $c `d` \\e"}},
        {"\"/100%% sure\" %U", QStringList{"/100% sure", "%U"}},
        {"\"/keeps \\n as it is\"", QStringList{"/keeps \\n as it is"}},
        {"pre\"fix quoted\"", QStringList{"prefix quoted"}},
        {"\"unterminated", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.exec);
        EXPECT_EQ(AutostartEntry::arguments(QString::fromUtf8(row.exec)), row.arguments);
    }
}

TEST(AutostartEntry, QuotedArgumentsReadBackThroughTheFile)
{
    const char* paths[] = {
        "/usr/bin/tessera", "/home/a b/Tessera", "/x/100%/y", "/q\"uote", "/d$HOME", "/b`ack`", "/back\\slash",
        "/ümlaut/テッセラ", "/%%/two",
    };
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        const QString argument = QString::fromUtf8(path);
        const auto quoted = AutostartEntry::quoted(argument);
        ASSERT_TRUE(quoted);
        // The order matters: parse undoes escaped first, then arguments undoes quoted. "/%%/two"
        // must come back with both percent signs, although arguments turns a pair into one. The "
        // --x" added after quoting shows that the path ends where its quotes do.
        const QByteArray file = ("[Desktop Entry]\nExec=" + AutostartEntry::escaped(*quoted + QStringLiteral(" --x"))).toUtf8();
        const auto entry = AutostartEntry::parse(file);
        ASSERT_TRUE(entry);
        EXPECT_EQ(AutostartEntry::arguments(entry->value(QStringLiteral("Exec")).value_or(QString())),
                  (QStringList{argument, QStringLiteral("--x")}));
    }
}

TEST(AutostartEntry, ControlCharactersCannotBeQuoted)
{
    // Such a character has no quoted form, so the caller gets nothing and must be ready for that.
    for (const char16_t c : {u'\n', u'\r', u'\t', u'\x01', u'\x7f'})
        EXPECT_FALSE(AutostartEntry::quoted(QStringLiteral("/a") + QChar(c) + QStringLiteral("b"))) << int(c);
}

}
}
