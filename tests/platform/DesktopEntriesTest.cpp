/*
 * Checks how desktop entries are parsed, read from disk, located and launched. Results are
 * flattened to one line of text by describe, so a table of inputs can be compared with plain
 * strings. A second reader built directly on GLib and GIO serves as the reference, and several
 * hundred generated entries have to come out the same from both. The remaining tests use real
 * files, pipes, links and a small shell script in a temporary folder, and cover the folder list,
 * the arguments a program receives and the reasons given when a launch fails.
 */
#include "platform/DesktopEntries.h"
#include "support/QtPrinting.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// GLib names a structure field `signals`, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gdesktopappinfo.h>
#pragma pop_macro("signals")

#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/stat.h>

namespace tessera {
namespace {

using DesktopEntries::Entry;
using DesktopEntries::Failure;
using DesktopEntries::LaunchFailure;
using test::writeFile;

const char* nameOf(Failure failure)
{
    // There is no default label, so a compiler that warns about unhandled enumerators points here
    // when a failure is added. A value outside the enumeration falls through to "?".
    switch (failure) {
    case Failure::unreadable: return "unreadable";
    case Failure::notRegular: return "notRegular";
    case Failure::tooLarge: return "tooLarge";
    case Failure::notText: return "notText";
    case Failure::malformed: return "malformed";
    case Failure::notApplication: return "notApplication";
    case Failure::missingProgram: return "missingProgram";
    }
    return "?";
}

// Gives either the bare name of the failure or every compared field of the entry, so one string
// comparison covers the whole result and a mismatch prints readably.
std::string describe(const std::variant<Entry, Failure>& result)
{
    if (const auto* failure = std::get_if<Failure>(&result))
        return nameOf(*failure);
    const Entry& entry = std::get<Entry>(result);
    QStringList names;
    for (auto it = entry.localizedNames.constBegin(); it != entry.localizedNames.constEnd(); ++it)
        names.append(it.key() + u'=' + it.value());
    // Sorting makes the text independent of the order in which the container yields its locales.
    names.sort();
    // The four strings go in with a single call, so a marker such as "%2" inside a name is not
    // replaced by the next string. The two flags print as 0 or 1.
    return QStringLiteral("name=%1 names=[%2] categories=[%3] icon=%4 hidden=%5 shown=%6")
        .arg(entry.name, names.join(u','), entry.categories.join(u','), entry.icon)
        .arg(entry.hidden)
        .arg(entry.shown)
        .toStdString();
}

class DesktopEntriesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GIO reads the current desktop once per process: every test states the same one.
        qputenv("XDG_CURRENT_DESKTOP", "Tessera");
        // A fatal failure in SetUp makes gtest skip the test body, so no test works with a folder
        // that could not be created.
        ASSERT_TRUE(m_folder.isValid());
    }

    QString path(const QString& name) const { return m_folder.filePath(name); }

    // gtest builds a new fixture object for each test, so each starts with an empty folder, which
    // is removed with the object.
    QTemporaryDir m_folder;
};

// The keys land in the same group after Exec, so each line needs its own newline. The command true
// is expected on the PATH, which keeps the entry from failing as missingProgram.
QByteArray entry(const QByteArray& keys)
{
    return "[Desktop Entry]\nType=Application\nName=Tool\nExec=true\n" + keys;
}

TEST_F(DesktopEntriesTest, GioReadsEachEntryOrSaysWhyNot)
{
    const QStringList locales = {"zh_CN", "en", "de"};
    struct Case {
        const char* what;
        QByteArray bytes;
        std::string expected;
    };
    // In the second case zh_CN gets the name written for zh, but Name[en_GB] does not stand for
    // en, and Name[fr] is dropped because fr was not asked for. Hidden and NoDisplay set different
    // flags: the first leaves shown at 1, the second leaves hidden at 0. The NUL case passes its
    // length, 12, because a plain C string would end at the zero byte after "Comment=a".
    const Case cases[] = {
        {"plain", entry(""), "name=Tool names=[] categories=[] icon= hidden=0 shown=1"},
        {"names of the locales asked for, a language's name for its regions, escapes",
         "[Desktop Entry]\nType=Application\nExec=true\nName=Two\\sWords\nName[de]=Zwei\nName[fr]=Deux\nName[zh]=二\nName[en_GB]=Two\n",
         "name=Two Words names=[de=Zwei,zh_CN=二] categories=[] icon= hidden=0 shown=1"},
        {"categories and a theme icon", entry("Categories=Game;ArcadeGame;\nIcon=org.example.Tool\n"),
         "name=Tool names=[] categories=[Game,ArcadeGame] icon=org.example.Tool hidden=0 shown=1"},
        {"an icon name written as a file name", entry("Icon=tool.png\n"),
         "name=Tool names=[] categories=[] icon=tool hidden=0 shown=1"},
        {"an icon file", entry("Icon=/opt/tool/icon.svg\n"),
         "name=Tool names=[] categories=[] icon=/opt/tool/icon.svg hidden=0 shown=1"},
        {"Hidden", entry("Hidden=true\n"), "name=Tool names=[] categories=[] icon= hidden=1 shown=1"},
        {"NoDisplay", entry("NoDisplay=true\n"), "name=Tool names=[] categories=[] icon= hidden=0 shown=0"},
        {"OnlyShowIn another desktop", entry("OnlyShowIn=Other;\n"), "name=Tool names=[] categories=[] icon= hidden=0 shown=0"},
        {"OnlyShowIn this desktop", entry("OnlyShowIn=Other;Tessera;\n"), "name=Tool names=[] categories=[] icon= hidden=0 shown=1"},
        {"NotShowIn this desktop", entry("NotShowIn=Tessera;\n"), "name=Tool names=[] categories=[] icon= hidden=0 shown=0"},
        {"a failing TryExec", entry("TryExec=/nonexistent/tessera-tool\n"), "missingProgram"},
        {"a missing program", "[Desktop Entry]\nType=Application\nName=Tool\nExec=tessera-no-such-program --now\n", "missingProgram"},
        {"Type=Link", "[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.org/\n", "notApplication"},
        {"another group first", "[Other]\nA=b\n[Desktop Entry]\nType=Application\nName=Tool\nExec=true\n", "notApplication"},
        {"no Exec", "[Desktop Entry]\nType=Application\nName=Tool\n", "notApplication"},
        {"empty", "", "notApplication"},
        {"not a key file", "this is not\nan entry\n", "malformed"},
        {"an Exec that cannot be split", "[Desktop Entry]\nType=Application\nName=Tool\nExec=\"true\n", "malformed"},
        {"not UTF-8", entry("Comment=caf\xe9\n"), "notText"},
        {"a NUL byte", entry(QByteArray("Comment=a\0b\n", 12)), "notText"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(DesktopEntries::parse(c.bytes, locales)), c.expected) << c.what;
}

// What GIO and GLib make of the whole entry, TryExec and Exec included, read in one go; nothing
// when GIO refuses it or finds no command in it.
std::optional<Entry> readByGioAlone(const QByteArray& bytes, const QStringList& locales)
{
    // The key file is owned here and stays alive until the end, since names and categories are
    // read from it after GIO has built its own object.
    GKeyFile* file = g_key_file_new();
    std::optional<Entry> result;
    GDesktopAppInfo* info = nullptr;
    // Without KEEP_TRANSLATIONS GLib retains only the translations for the locale of the process,
    // and the lookups for other locales would find nothing. If loading fails, info stays null and
    // the result is empty.
    if (g_key_file_load_from_data(file, bytes.constData(), static_cast<gsize>(bytes.size()), G_KEY_FILE_KEEP_TRANSLATIONS, nullptr))
        info = g_desktop_app_info_new_from_keyfile(file);
    // This string belongs to info and must not be freed or used after info is released.
    const char* command = info ? g_app_info_get_commandline(G_APP_INFO(info)) : nullptr;
    if (command && *command) {
        Entry entry;
        // An entry without a plain Name gives null here. QString::fromUtf8 turns that into an
        // empty string and g_free accepts it.
        gchar* name = g_key_file_get_string(file, G_KEY_FILE_DESKTOP_GROUP, "Name", nullptr);
        entry.name = QString::fromUtf8(name);
        g_free(name);
        for (const QString& locale : locales) {
            const QByteArray code = locale.toUtf8();
            // GLib falls back to the unlocalised name: only a name written for the locale counts.
            gchar* found = g_key_file_get_locale_for_key(file, G_KEY_FILE_DESKTOP_GROUP, "Name", code.constData());
            // For zh_CN with only Name[zh] present, found is "zh" and the value is read. With only
            // a plain Name, found is null and the locale is left out.
            gchar* localized = found ? g_key_file_get_locale_string(file, G_KEY_FILE_DESKTOP_GROUP, "Name", code.constData(), nullptr)
                                     : nullptr;
            // A translation that is empty or cannot be decoded adds no name, so describe does not
            // list that locale.
            if (localized && *localized)
                entry.localizedNames.insert(locale, QString::fromUtf8(localized));
            g_free(localized);
            g_free(found);
        }
        // The count stays 0 when the key is absent, so the loop does not touch the null array, and
        // g_strfreev accepts null. For "Utility;;System" the empty middle element is skipped,
        // leaving two categories.
        gsize count = 0;
        gchar** categories = g_key_file_get_string_list(file, G_KEY_FILE_DESKTOP_GROUP, "Categories", &count, nullptr);
        for (gsize i = 0; i < count; ++i)
            if (*categories[i])
                entry.categories.append(QString::fromUtf8(categories[i]));
        g_strfreev(categories);
        // The icon is borrowed from info, and is null when the entry names none. Both type checks
        // are false for null, so entry.icon then stays empty.
        GIcon* icon = g_app_info_get_icon(G_APP_INFO(info));
        if (G_IS_FILE_ICON(icon)) {
            // Unlike the icon itself, the path is a new allocation and has to be freed.
            gchar* iconPath = g_file_get_path(g_file_icon_get_file(G_FILE_ICON(icon)));
            entry.icon = QFile::decodeName(iconPath);
            g_free(iconPath);
        } else if (G_IS_THEMED_ICON(icon)) {
            entry.icon = QString::fromUtf8(g_themed_icon_get_names(G_THEMED_ICON(icon))[0]);
        }
        entry.hidden = g_desktop_app_info_get_is_hidden(info);
        // The answer depends on XDG_CURRENT_DESKTOP, which is why the fixture sets it before
        // anything asks GIO.
        entry.shown = g_app_info_should_show(G_APP_INFO(info));
        result = entry;
    }
    // Released only now because the command and the icon both point into this object.
    if (info)
        g_object_unref(info);
    g_key_file_unref(file);
    return result;
}

// TryExec and Exec are looked up before GIO reads an entry, and GIO is handed the entry without
// them; names and categories are read before GIO's turn too. What comes of an entry is what GIO
// and GLib make of all of it at once, with or without each of these keys.
TEST_F(DesktopEntriesTest, EachEntryReadsAsGioReadsAllOfIt)
{
    const QStringList locales = {"zh_CN", "en", "de", "sr@latin"};
    // In order: absent, empty, found on the PATH, an absolute path, a program that does not exist,
    // and a value with an invalid escape.
    const char* const tryExecs[] = {
        "", "TryExec=\n", "TryExec=sh\n", "TryExec=/bin/sh\n", "TryExec=tessera-no-such-tool\n", "TryExec=bad\\qescape\n",
    };
    const char* const names[] = {
        "",
        "Name=Tool\n",
        "Name=Two\\sWords\nName[de]=Zwei\nName[zh]=二\nName[en_GB]=Two\nName[sr]=Dva\nName[sr@latin]=Dva latinicom\n",
        // Empty for one locale, unreadable for a region: the language's name stands for the region.
        "Name=Tool\nName[de]=\nName[zh_CN]=bad\\qescape\nName[zh]=工具\n",
        // Empty for a region: no name for it, though its language has one. A region's name
        // does not stand for its language.
        "Name=Tool\nName[zh_CN]=\nName[zh]=工具\nName[de_DE]=Deutsch\n",
        "Name[de]=Nur deutsch\n",
    };
    // In the last value the backslash escapes the semicolon, so it is one category,
    // "Settings;Odd", and not two.
    const char* const categories[] = {
        "", "Categories=\n", "Categories=Game;ArcadeGame;\n", "Categories=Utility;;System\n", "Categories=Settings\\;Odd;\n",
    };
    // Besides good commands this holds empty and blank ones, an unclosed quote, a relative path,
    // quoted and escaped words and a bad escape. In the last one the key appears twice, and GLib
    // lets the later line win.
    const char* const execs[] = {
        "Exec=true\n",
        "",
        "Exec=\n",
        "Exec=   \n",
        "Exec=\"\" --now\n",
        "Exec=\"true\n",
        "Exec=/bin/sh -c 'exit 0'\n",
        "Exec=bin/sh\n",
        "Exec=tessera-no-such-program %U\n",
        "Exec=\"sh\" -c true\n",
        "Exec=sh\\s-c\\strue\n",
        "Exec=bad\\qescape\n",
        "Exec=true\nExec=tessera-no-such-program\n",
    };
    const char* const others[] = {"", "Icon=org.example.Tool\nNoDisplay=true\n", "Icon=/opt/tool/icon.svg\nHidden=true\nOnlyShowIn=Other;\n"};
    qsizetype read = 0;
    const auto check = [&](const QByteArray& keys) {
        const QByteArray bytes = "[Desktop Entry]\nType=Application\n" + keys;
        const std::optional<Entry> expected = readByGioAlone(bytes, locales);
        const auto parsed = DesktopEntries::parse(bytes, locales);
        // GIO does not say why it refused, so only the fact of a failure is compared here. The
        // exact reasons are covered by the table in the test above.
        if (!expected) {
            EXPECT_TRUE(std::holds_alternative<Failure>(parsed)) << keys.constData();
            return;
        }
        // Counts the entries the reference accepted, for the check at the end.
        ++read;
        EXPECT_EQ(describe(parsed), describe(*expected)) << keys.constData();
    };
    // Exec is fixed and valid here, so apart from the optional keys only TryExec can decide
    // whether an entry is accepted. This makes 6 * 6 * 5 * 3 = 540 entries.
    for (const char* tryExec : tryExecs)
        for (const char* name : names)
            for (const char* category : categories)
                for (const char* other : others)
                    check(QByteArray(tryExec) + name + category + other + "Exec=true\n");
    // The second round keeps the name fixed and pairs each TryExec with each Exec, 6 * 13 = 78
    // entries, to show which of the two decides when both are bad.
    for (const char* tryExec : tryExecs)
        for (const char* exec : execs)
            check(QByteArray(tryExec) + "Name=Tool\n" + exec);
    // Every kind of entry was read somewhere: the table does not only hold refusals.
    EXPECT_GE(read, 4 * 6 * 5 * 3);
}

TEST_F(DesktopEntriesTest, ReadsRegularFilesAndLinksToThemWithinTheBound)
{
    writeFile(path("tool.desktop"), entry(""));
    QFile::link(path("tool.desktop"), path("link.desktop"));
    // The key is left without a newline so that the 2 MiB of filler become its value. The line is
    // closed when the file is written, which makes this a valid entry whose only fault is its
    // size.
    QByteArray big = entry("Comment=");
    big.append(QByteArray(2 * 1024 * 1024, 'x'));
    writeFile(path("big.desktop"), big + "\n");
    // No one writes to the pipe, so a reader that opened it in blocking mode would hang instead of
    // reporting notRegular.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.desktop")).constData(), 0600), 0);
    QFile::link(path("pipe.desktop"), path("pipe-link.desktop"));
    // Reading this device never reaches an end, so it has to be turned away by its type.
    QFile::link(QStringLiteral("/dev/zero"), path("zero.desktop"));
    QDir().mkpath(path("folder.desktop"));

    const struct {
        const char* name;
        std::string expected;
    } cases[] = {
        {"tool.desktop", "name=Tool names=[] categories=[] icon= hidden=0 shown=1"},
        {"link.desktop", "name=Tool names=[] categories=[] icon= hidden=0 shown=1"},
        {"big.desktop", "tooLarge"},
        {"pipe.desktop", "notRegular"},
        {"pipe-link.desktop", "notRegular"},
        {"zero.desktop", "notRegular"},
        {"folder.desktop", "notRegular"},
        {"missing.desktop", "unreadable"},
    };
    // With an empty list of locales no translated names are collected.
    for (const auto& c : cases)
        EXPECT_EQ(describe(DesktopEntries::read(path(c.name), {})), c.expected) << c.name;
}

TEST_F(DesktopEntriesTest, FoldersFollowTheBaseDirectoryRules)
{
    // The environment is shared by the whole process, so the values are kept here and put back
    // after the loop.
    const QByteArray home = qgetenv("HOME");
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
    struct Case {
        const char* dataHome; // nullptr: unset
        const char* dataDirs;
        QStringList expected;
    };
    const QString h = QString::fromUtf8(home);
    // A relative XDG_DATA_HOME is ignored in favour of the default. In
    // "relative:/a::/a/:/data/home" the relative and empty parts are dropped, and "/a/" equals
    // "/a" once its trailing slash is gone, so /a is listed once. In the last case the data home
    // comes first and its repeat in the list is dropped.
    const Case cases[] = {
        {nullptr, nullptr, {h + "/.local/share/applications", "/usr/local/share/applications", "/usr/share/applications"}},
        {"/data/home/", "/a:/b/", {"/data/home/applications", "/a/applications", "/b/applications"}},
        {"relative", "relative:/a::/a/:/data/home", {h + "/.local/share/applications", "/a/applications", "/data/home/applications"}},
        {"/a", "/a:/b", {"/a/applications", "/b/applications"}},
    };
    for (const Case& c : cases) {
        // A null pointer means the variable is removed.
        c.dataHome ? qputenv("XDG_DATA_HOME", c.dataHome) : qunsetenv("XDG_DATA_HOME");
        c.dataDirs ? qputenv("XDG_DATA_DIRS", c.dataDirs) : qunsetenv("XDG_DATA_DIRS");
        EXPECT_EQ(DesktopEntries::folders(), c.expected) << (c.dataHome ? c.dataHome : "-") << " " << (c.dataDirs ? c.dataDirs : "-");
    }
    // The loop uses EXPECT and not ASSERT, so a failed comparison does not return early and skip
    // this.
    qputenv("XDG_DATA_HOME", dataHome);
    qputenv("XDG_DATA_DIRS", dataDirs);

    // Each slash in the path relative to the applications folder becomes a dash, at every depth.
    EXPECT_EQ(DesktopEntries::fileId(u"kde/konsole.desktop"), QStringLiteral("kde-konsole.desktop"));
    EXPECT_EQ(DesktopEntries::fileId(u"a/b/c.desktop"), QStringLiteral("a-b-c.desktop"));
    EXPECT_EQ(DesktopEntries::fileId(u"plain.desktop"), QStringLiteral("plain.desktop"));
}

// Runs the entry's program once with its arguments, as GIO gives them, and the startup id.
TEST_F(DesktopEntriesTest, LaunchRunsTheProgramOnceWithItsArgumentsAndTheStartupId)
{
    const QString runs = path("runs");
    QDir().mkpath(runs);
    // Each run writes a file of its own, whole or not at all.
    writeFile(path("writer"), QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" \"id=$DESKTOP_STARTUP_ID\" > '%1/.run.$$' && mv '%1/.run.$$' '%1/run.$$'\n")
                                  .arg(runs)
                                  .toUtf8());
    // The script has to be executable, since Exec names it directly.
    QFile::setPermissions(path("writer"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The %U field stands for the files or addresses to open. None are passed, so it expands to
    // nothing, and the script gets three arguments.
    writeFile(path("tool.desktop"),
              "[Desktop Entry]\nType=Application\nName=Tool\nStartupNotify=true\nExec=" + path("writer").toUtf8()
                  + " alpha \"two words\" '$(touch " + path("pwned").toUtf8() + ")' %U\n");

    EXPECT_EQ(DesktopEntries::launch(path("tool.desktop"), 4242u), std::nullopt);
    // Unfinished runs are named ".run.", which this pattern does not match, so a file seen here is
    // complete.
    const auto written = [&] { return QDir(runs).entryList({"run.*"}, QDir::Files); };
    // The launch returns without waiting for the program, so the result is polled for up to 20
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !written().isEmpty(); }, 20000));
    ASSERT_EQ(written().size(), 1);
    QFile run(runs + u'/' + written().first());
    ASSERT_TRUE(run.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(run.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // Three arguments and the startup id give four lines. This has to be an ASSERT because the
    // lines are indexed below.
    ASSERT_EQ(lines.size(), 4) << lines.join(u'|').toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("alpha"));
    EXPECT_EQ(lines[1], QStringLiteral("two words"));
    // Exec is split into words, never run by a shell: the text arrives as it is written.
    EXPECT_EQ(lines[2], QStringLiteral("$(touch %1)").arg(path("pwned")));
    EXPECT_FALSE(QFileInfo::exists(path("pwned")));
    // Asking for the id again with the same file and time has to give the id the program received.
    EXPECT_EQ(lines[3], QStringLiteral("id=") + QString::fromUtf8(DesktopEntries::startupId(path("tool.desktop"), 4242u)));
    EXPECT_TRUE(lines[3].endsWith(QStringLiteral("_TIME4242"))) << lines[3].toStdString();
}

TEST_F(DesktopEntriesTest, ALaunchThatCannotStartSaysWhy)
{
    // A program that was there when the catalog read the entry and is gone now.
    writeFile(path("vanished"), "#!/bin/sh\n");
    QFile::setPermissions(path("vanished"), QFile::ReadOwner | QFile::ExeOwner);
    writeFile(path("vanished.desktop"), "[Desktop Entry]\nType=Application\nName=Gone\nExec=" + path("vanished").toUtf8() + "\n");
    // The entry has to be read while the program still exists, which proves that the later failure
    // comes from the removal alone.
    ASSERT_TRUE(std::holds_alternative<Entry>(DesktopEntries::read(path("vanished.desktop"), {})));
    QFile::remove(path("vanished"));

    // The program exists, but its working directory does not, so the failure has to name the
    // directory.
    writeFile(path("folder.desktop"), entry("Path=/nonexistent/tessera-folder\n"));
    writeFile(path("quote.desktop"), "[Desktop Entry]\nType=Application\nName=Q\nExec=\"true\n");
    // Reading such an entry succeeds and only sets its hidden flag, while launching it is expected
    // to report gone.
    writeFile(path("hidden.desktop"), entry("Hidden=true\n"));
    writeFile(path("link.desktop"), "[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.org/\n");
    writeFile(path("broken.desktop"), "garbage\n");
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.desktop")).constData(), 0600), 0);

    // GIO's texts are in the locale of the process; the program and the system's reason are not.
    const QString noSuchFile = QString::fromUtf8(std::strerror(ENOENT));
    using Kind = LaunchFailure::Kind;
    // An entry that no longer offers an application is gone and carries no reason. An entry that
    // is still there but whose start fails is failed, and its reason names the path in curly
    // quotes.
    const struct {
        const char* name;
        Kind kind;
        QStringList reasonHolds;
    } cases[] = {
        {"vanished.desktop", Kind::failed, {"“" + path("vanished") + "”", noSuchFile}},
        {"folder.desktop", Kind::failed, {"“/nonexistent/tessera-folder”", noSuchFile}},
        {"hidden.desktop", Kind::gone, {}},
        {"link.desktop", Kind::gone, {}},
        {"broken.desktop", Kind::gone, {}},
        {"pipe.desktop", Kind::gone, {}},
        {"missing.desktop", Kind::gone, {}},
    };
    for (const auto& c : cases) {
        const std::optional<LaunchFailure> failure = DesktopEntries::launch(path(c.name), 1u);
        // The optional is dereferenced next, so a launch that unexpectedly succeeds has to end the
        // test here.
        ASSERT_TRUE(failure.has_value()) << c.name;
        EXPECT_EQ(failure->kind, c.kind) << c.name;
        // The reason has to be empty exactly when the table lists no parts for it.
        EXPECT_EQ(failure->reason.isEmpty(), c.reasonHolds.isEmpty()) << c.name;
        for (const QString& part : c.reasonHolds)
            EXPECT_TRUE(failure->reason.contains(part)) << c.name << ": " << failure->reason.toStdString();
    }
    // GLib's own words for a line it cannot split.
    const auto quote = DesktopEntries::launch(path("quote.desktop"));
    ASSERT_TRUE(quote.has_value());
    EXPECT_EQ(quote->kind, Kind::failed);
    // The wording depends on the locale, so only its presence is checked.
    EXPECT_FALSE(quote->reason.isEmpty());
}

}
}
