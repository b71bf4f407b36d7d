/*
 * Checks Workspace by what it does to real files, processes and a bus of the test's own. The
 * starting tests build bundles in a temporary folder, call openApplication and then wait for a
 * mark file, whose path the started program inherits in TESSERA_TEST_MARK; the file's existence
 * shows that the program ran, and its text tells how. Refused starts are judged by the returned
 * text and by the absence of that mark. The Trash test reads the result back from disk, while the
 * reveal tests start a message bus for each test and look at either the file manager's received
 * call or the list of opened URLs. The environment, the signal mask and named bus connections
 * belong to the whole process or thread, so tests that change them put them back.
 */
#include "platform/Workspace.h"

#include "platform/FileDescriptor.h"

#include "support/BusPeer.h"
#include "support/DBusDaemon.h"
#include "support/QtPrinting.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <pthread.h>
#include <unistd.h>

namespace tessera {
namespace {

using test::writeFile;

// The longest a wait may take, not a delay: qWaitFor returns as soon as its condition holds, so
// just a failing wait takes the full five seconds.
constexpr int kPatienceMs = 5000;

// Builds the smallest Info.plist the tests need. The name goes into the XML unescaped, so it must
// hold no characters such as & or <.
QByteArray information(const QString& executable)
{
    QByteArray info = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                      "<key>CFBundleIdentifier</key><string>org.example.app</string>";
    // Null and empty differ here: QString() leaves the key out, while "" writes the key with an
    // empty string. The refusal cases use both.
    if (!executable.isNull())
        info += "<key>CFBundleExecutable</key><string>" + executable.toUtf8() + "</string>";
    return info + "</dict></plist>";
}

// Replaces the whole permission set, leaving the owner alone with read, write and execute. The
// assertion ends this helper, not the calling test, which goes on with the failure recorded.
void makeExecutable(const QString& path)
{
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

// A bundle whose program writes what it was started with into the file named by
// TESSERA_TEST_MARK, a "name=value" line each: its working folder, its argument count, its
// standard streams and every descriptor it holds, its process and session, the start-up id,
// TESSERA_TEST_PASSED in hexadecimal, and its blocked and ignored signals. Perl, because the
// shell clears the signal mask it is started with.
QString writeReportingBundle(const QString& folder, const QString& name)
{
    const QString bundle = folder + u'/' + name;
    writeFile(bundle + "/Contents/Info.plist", information("report"));
    // The report goes to a .part file that is then renamed, so a test polling for the mark finds
    // either nothing or the complete text. Descriptors are listed before the script opens stat and
    // status, which keeps those two out of the list. The session is field 5, counted from 0, of
    // the stat line split at spaces; that count holds because the program's name, the second
    // field, has no space in it.
    writeFile(bundle + "/Contents/MacOS/report", R"(#!/usr/bin/perl
use strict;
use Cwd;
my @report = ("folder=" . getcwd(), "arguments=" . scalar(@ARGV), "process=$$");
push @report, "in=" . readlink("/proc/self/fd/0"), "out=" . readlink("/proc/self/fd/1"),
    "error=" . readlink("/proc/self/fd/2");
opendir(my $fds, "/proc/self/fd");
push @report, "descriptors=" . join(" ", map { readlink("/proc/self/fd/$_") // "" } grep { /^\d+$/ } readdir($fds));
open(my $stat, "<", "/proc/self/stat");
push @report, "session=" . (split(" ", <$stat>))[5];
open(my $status, "<", "/proc/self/status");
for (<$status>) {
    push @report, "blocked=$1" if /^SigBlk:\s*(\S+)/;
    push @report, "ignored=$1" if /^SigIgn:\s*(\S+)/;
}
push @report, "startup=" . ($ENV{DESKTOP_STARTUP_ID} // ""), "passed=" . unpack("H*", $ENV{TESSERA_TEST_PASSED} // "");
open(my $out, ">", "$ENV{TESSERA_TEST_MARK}.part");
print $out join("\n", @report), "\n";
close($out);
rename("$ENV{TESSERA_TEST_MARK}.part", $ENV{TESSERA_TEST_MARK});
)");
    makeExecutable(bundle + "/Contents/MacOS/report");
    return bundle;
}

// A file that can't be opened gives the same empty list as an empty file, so callers can poll with
// it before the file exists. Blank lines are dropped, the one after the last newline included.
QStringList readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// The reporting program's lines by name.
QMap<QString, QString> readReport(const QString& path)
{
    QMap<QString, QString> report;
    for (const QString& line : readLines(path)) {
        // Splits at the first equals sign, so a value may hold more of them. "startup=" still
        // gives an entry, with an empty value, while a line without a name or without the sign is
        // skipped. A name that comes twice keeps its last value.
        const qsizetype equals = line.indexOf(u'=');
        if (equals > 0)
            report.insert(line.left(equals), line.mid(equals + 1));
    }
    return report;
}

// A signal is in a mask as /proc/<pid>/status writes it (hexadecimal, bit n - 1 for signal n).
bool inMask(const QString& mask, int signal)
{
    bool ok = false;
    // For example SIGTERM is 15, so its bit is 1 << 14, 0x4000, and SIGHUP is 1, so its bit is
    // 0x1; the mask 0000000000004001 holds both.
    const quint64 bits = mask.toULongLong(&ok, 16);
    // An unreadable or absent mask counts as holding the signal. The tests expect false, so a
    // report without the line fails instead of passing unnoticed.
    return !ok || (bits & (quint64(1) << (signal - 1))) != 0;
}

// Each test gets a new fixture, and with it an empty folder and a mark that does not exist yet.
class WorkspaceTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_mark = m_folder.filePath("mark");
        // Set in the test's own environment before anything starts, because programs started later
        // inherit it from there.
        qputenv("TESSERA_TEST_MARK", QFile::encodeName(m_mark));
    }

    // The variable belongs to the process and would otherwise reach later tests, pointing into a
    // folder that is gone.
    void TearDown() override { qunsetenv("TESSERA_TEST_MARK"); }

    // No bus at all: the tests of starting and the Trash never reach one.
    std::unique_ptr<Workspace> m_workspace = Workspace::create(QDBusConnection(QStringLiteral("none")), LinkOpener(
        [](const QUrl&) { return true; }));
    // Holds the bundles and marks of one test and is deleted with the fixture.
    QTemporaryDir m_folder;
    QString m_mark;
};

TEST_F(WorkspaceTest, StartsTheBundlesProgramFromTheHomeWithNothingAttached)
{
    const QString bundle = writeReportingBundle(m_folder.path(), "Report.app");
    // A space, an equals sign, a two-byte UTF-8 letter and a lone 0xff, which is not valid UTF-8:
    // passing the value through a QString on the way would change it. The report should give
    // 6120623d63c3a920ff.
    const QByteArray passed("a b=c\xc3\xa9 \xff");
    qputenv("TESSERA_TEST_PASSED", passed);
    // A descriptor that is not closed on exec, and signals that the launcher blocks and ignores:
    // none of them reaches the program.
    const QString held = m_folder.filePath("held");
    writeFile(held, "");
    const FileDescriptor open(::open(QFile::encodeName(held).constData(), O_RDONLY));
    ASSERT_TRUE(open.valid());
    sigset_t blocked;
    sigset_t previous;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGHUP);
    // A blocked mask is inherited by a child and survives exec, so the launcher has to clear it
    // for the program. The old mask is kept to be put back after the start.
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &blocked, &previous), 0);
    // An ignored signal stays ignored across exec, whereas one with a handler returns to its
    // default; that is why SIG_IGN is the case to test.
    const auto ignored = std::signal(SIGUSR1, SIG_IGN);
    const std::optional<QString> failure = m_workspace->openApplication(bundle, 4242);
    // Signals and environment are put back before the next check, so a failing assertion cannot
    // leave them changed for later tests.
    std::signal(SIGUSR1, ignored);
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    qunsetenv("TESSERA_TEST_PASSED");
    EXPECT_EQ(failure, std::nullopt);

    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(m_mark); }, kPatienceMs));
    const QMap<QString, QString> report = readReport(m_mark);
    EXPECT_EQ(report.value("folder"), QDir::homePath());
    EXPECT_EQ(report.value("arguments"), "0");
    EXPECT_EQ(report.value("in"), "/dev/null");
    EXPECT_EQ(report.value("out"), "/dev/null");
    EXPECT_EQ(report.value("error"), "/dev/null");
    // Compared in hexadecimal, which carries bytes that are not text through the line-based report
    // unchanged.
    EXPECT_EQ(report.value("passed"), QString::fromLatin1(passed.toHex()));
    EXPECT_FALSE(report.value("descriptors").contains(held)) << report.value("descriptors").toStdString();
    const QString startup = report.value("startup");
    EXPECT_TRUE(startup.startsWith("tessera-")) << startup.toStdString();
    // The number is the user time given to openApplication above.
    EXPECT_TRUE(startup.endsWith("_TIME4242")) << startup.toStdString();
    // The leader of a session of its own, out of the launcher's.
    const QString process = report.value("process");
    // Without this check, a report lacking both lines would compare two empty strings as equal in
    // the next one.
    EXPECT_FALSE(process.isEmpty());
    // A session's id is the process id of its leader, so equal numbers mean that the program leads
    // its session.
    EXPECT_EQ(report.value("session"), process);
    EXPECT_NE(::getsid(0), pid_t(process.toLongLong()));
    for (const int signal : {SIGTERM, SIGHUP, SIGUSR1}) {
        EXPECT_FALSE(inMask(report.value("blocked"), signal)) << signal << ' ' << report.value("blocked").toStdString();
        EXPECT_FALSE(inMask(report.value("ignored"), signal)) << signal << ' ' << report.value("ignored").toStdString();
    }
    // Once it has ended, nothing of it is left: no zombie in the process table.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists("/proc/" + process); }, kPatienceMs))
        << readLines("/proc/" + process + "/stat").join(u' ').toStdString();
}

TEST_F(WorkspaceTest, WithoutAUserTimeTheStartCarriesNoStartupId)
{
    const QString bundle = writeReportingBundle(m_folder.path(), "Report.app");
    // Stands for an id that the launcher itself was started with. The program would inherit it
    // unless the launcher takes it out.
    qputenv("DESKTOP_STARTUP_ID", "someone-else_TIME1");
    EXPECT_EQ(m_workspace->openApplication(bundle), std::nullopt);
    qunsetenv("DESKTOP_STARTUP_ID");
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(m_mark); }, kPatienceMs));
    const QMap<QString, QString> report = readReport(m_mark);
    EXPECT_TRUE(report.contains("folder"));
    // The fallback "unread" tells a missing line from an empty value; just the empty value passes.
    EXPECT_EQ(report.value("startup", "unread"), "");
}

TEST_F(WorkspaceTest, RunsNothingButAProgramFileInsideContentsMacOS)
{
    // Each bundle names an executable that must not run; a marker program sits where a
    // wrong reading would find it.
    struct Case {
        const char* name;
        QString executable; // null: the key is missing
        // Runs after Info.plist is written and is given the path of the bundle's Contents folder.
        std::function<void(const QString& contents)> prepare;
    };
    // A runnable program outside all the bundles, the target of the link case below.
    const QString outside = m_folder.filePath("outside");
    writeFile(outside, "#!/bin/sh\ntouch \"$TESSERA_TEST_MARK\"\n");
    makeExecutable(outside);
    const auto marker = [](const QString& path) {
        writeFile(path, "#!/bin/sh\ntouch \"$TESSERA_TEST_MARK\"\n");
        makeExecutable(path);
    };
    // Executable names are read from Contents/MacOS, so "../x" would lead to Contents/x, where
    // that case puts its marker. "sub/x" lies inside the folder and is refused all the same: the
    // program has to be directly in Contents/MacOS.
    const Case cases[] = {
        {"a path up and out", "../x", [&](const QString& contents) { marker(contents + "/x"); }},
        {"an absolute program", "/bin/sh", [](const QString&) {}},
        {"a path below", "sub/x", [&](const QString& contents) { marker(contents + "/MacOS/sub/x"); }},
        {"dot dot", "..", [](const QString&) {}},
        {"empty", "", [](const QString&) {}},
        {"no key", QString(), [](const QString&) {}},
        {"a link out of the bundle", "x", [&](const QString& contents) {
             // The folder has to exist first, as making a link does not create its parent folders.
             QDir().mkpath(contents + "/MacOS");
             QFile::link(outside, contents + "/MacOS/x");
         }},
        {"a link to a file beside the bundle's folder", "x", [&](const QString& contents) {
             QDir().mkpath(contents + "/MacOS");
             marker(contents + "/Resources/x");
             // A relative target counts from the link's own folder, so this is
             // Contents/Resources/x: still in the bundle, but outside Contents/MacOS.
             QFile::link("../Resources/x", contents + "/MacOS/x");
         }},
        {"Contents/MacOS is a link", "x", [&](const QString& contents) {
             // Here the program is a plain executable file and its name is harmless; just the
             // folder on the way to it is a link. MacOS is not created beforehand, since the link
             // takes its place.
             marker(m_folder.filePath("elsewhere/x"));
             QFile::link(m_folder.filePath("elsewhere"), contents + "/MacOS");
         }},
        {"a folder", "x", [](const QString& contents) { QDir().mkpath(contents + "/MacOS/x"); }},
        {"not executable", "x", [](const QString& contents) {
             // The same script in the right place, but without makeExecutable: the missing
             // permission is the whole case.
             writeFile(contents + "/MacOS/x", "#!/bin/sh\ntouch \"$TESSERA_TEST_MARK\"\n");
         }},
        {"missing", "x", [](const QString& contents) { QDir().mkpath(contents + "/MacOS"); }},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A bundle of its own for each case, Refused0.app to Refused11.app, so files left by one
        // cannot decide the next.
        const QString bundle = m_folder.filePath(QString("Refused%1.app").arg(index++));
        writeFile(bundle + "/Contents/Info.plist", information(c.executable));
        c.prepare(bundle + "/Contents");
        const std::optional<QString> failure = m_workspace->openApplication(bundle);
        // Ends the test if a start was accepted, because the next line reads the text inside the
        // optional.
        ASSERT_TRUE(failure.has_value());
        EXPECT_FALSE(failure->isEmpty());
    }
    // Nothing started could have touched the mark by now, or later.
    QTest::qWait(300);
    // All cases share one mark, so this single check covers them together; it does not tell which
    // of them ran.
    EXPECT_FALSE(QFileInfo::exists(m_mark));
}

// The counterpart of the refused links: a link is accepted when its target lies in Contents/MacOS
// too.
TEST_F(WorkspaceTest, AProgramLinkedToAFileBesideItRunsThatFile)
{
    const QString bundle = writeReportingBundle(m_folder.path(), "Linked.app");
    // Replaces the list that named "report", so the start has to go through the link.
    writeFile(bundle + "/Contents/Info.plist", information("start"));
    // The target is relative to the link's folder and so means Contents/MacOS/report.
    ASSERT_TRUE(QFile::link("report", bundle + "/Contents/MacOS/start"));
    EXPECT_EQ(m_workspace->openApplication(bundle), std::nullopt);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(m_mark); }, kPatienceMs));
}

TEST_F(WorkspaceTest, AFolderThatIsNoBundleIsRefused)
{
    struct Case {
        const char* name;
        QByteArray info; // empty: no Info.plist
    };
    const Case cases[] = {
        {"no information list", ""},
        {"not a property list", "not a plist"},
        {"a number for the executable", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                                        "<key>CFBundleExecutable</key><integer>5</integer></dict></plist>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString bundle = m_folder.filePath("Odd.app");
        // The cases share one path, so the previous Info.plist has to go; otherwise a case without
        // a list would find the old one.
        QDir(bundle).removeRecursively();
        // The program folder is there in each case, which leaves the information list as the
        // difference between them.
        QDir().mkpath(bundle + "/Contents/MacOS");
        if (!c.info.isEmpty())
            writeFile(bundle + "/Contents/Info.plist", c.info);
        EXPECT_TRUE(m_workspace->openApplication(bundle).has_value());
    }
    // A path with nothing behind it has to give a failure as well.
    EXPECT_TRUE(m_workspace->openApplication(m_folder.filePath("Missing.app")).has_value());
}

// The error appears when the program is executed, after the bundle's own checks have passed, and
// has to find its way back to the caller of openApplication.
TEST_F(WorkspaceTest, AFailedStartCarriesTheSystemsText)
{
    // Each program is an executable file inside the bundle that the kernel will not run.
    struct Case {
        const char* name;
        QByteArray program;
        int error;
    };
    // Used as an interpreter below. It exists but is not made executable, hence EACCES where a
    // missing one gives ENOENT.
    const QString plain = m_folder.filePath("not-a-program");
    writeFile(plain, "#!/bin/sh\n");
    // The literal is split after \x7f because E is a hexadecimal digit and would be read as part
    // of the escape. The length of 12 is that byte and the 11 characters after it. ENOEXEC also
    // requires that the file is not handed to a shell instead, as execvp does on that error.
    const Case cases[] = {
        {"neither a program the kernel knows nor a script", QByteArray("\x7f" "ELF garbage", 12), ENOEXEC},
        {"a script whose interpreter is missing", "#!" + QFile::encodeName(m_folder.filePath("missing")) + "\n", ENOENT},
        {"a script whose interpreter may not run", "#!" + QFile::encodeName(plain) + "\n", EACCES},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString bundle = m_folder.filePath(QString("Broken%1.app").arg(index++));
        writeFile(bundle + "/Contents/Info.plist", information("broken"));
        writeFile(bundle + "/Contents/MacOS/broken", c.program);
        makeExecutable(bundle + "/Contents/MacOS/broken");
        const std::optional<QString> failure = m_workspace->openApplication(bundle);
        ASSERT_TRUE(failure.has_value());
        // Both texts come from the same process, so the comparison holds in whatever language the
        // system reports errors.
        EXPECT_EQ(*failure, QString::fromLocal8Bit(std::strerror(c.error)));
    }
}

TEST_F(WorkspaceTest, ADesktopEntryStartsThroughTheDesktop)
{
    // The entry's program writes the mark, as the reporting bundles do.
    const QString program = m_folder.filePath("entry-program");
    writeFile(program, "#!/bin/sh\ntouch \"$TESSERA_TEST_MARK\"\n");
    makeExecutable(program);
    const QString entry = m_folder.filePath("marker.desktop");
    // The path stands unquoted in Exec, so the temporary folder's name must hold no space or other
    // character that the entry format reserves.
    writeFile(entry, "[Desktop Entry]\nType=Application\nName=Marker\nExec=" + program.toUtf8() + "\n");
    EXPECT_EQ(m_workspace->openApplication(entry), std::nullopt);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(m_mark); }, kPatienceMs));

    const std::optional<QString> gone = m_workspace->openApplication(m_folder.filePath("gone.desktop"));
    ASSERT_TRUE(gone.has_value());
    EXPECT_FALSE(gone->isEmpty());
}

TEST_F(WorkspaceTest, DesktopEntriesGoToTheirOwnLauncher)
{
    QStringList launched;
    // The third argument takes the place of the launcher that m_workspace uses in the test above.
    // This one records path and time and reports success, so nothing is started.
    auto workspace = Workspace::create(QDBusConnection(QStringLiteral("none")), LinkOpener(),
                                       [&](const QString& path, std::optional<quint32> time) -> std::optional<QString> {
                                           launched.append(path + u' ' + QString::number(time.value_or(0)));
                                           return std::nullopt;
                                       });
    const QString entry = m_folder.filePath("editor.desktop");
    writeFile(entry, "[Desktop Entry]\nType=Application\nName=Editor\nExec=true\n");
    EXPECT_EQ(workspace->openApplication(entry, 7), std::nullopt);
    // The path arrives unchanged and the time as given; a missing time would show as 0.
    EXPECT_EQ(launched, QStringList{entry + " 7"});
    // Without one, an entry is refused as no bundle.
    auto without = Workspace::create(QDBusConnection(QStringLiteral("none")), LinkOpener(), {});
    EXPECT_TRUE(without->openApplication(entry).has_value());
}

// Starts `program` of a bundle that waits, and gives the shell's process id and its child's.
QList<qint64> startWaiting(Workspace& workspace, const QString& bundle, const QString& mark)
{
    [&] { EXPECT_EQ(workspace.openApplication(bundle), std::nullopt); }();
    // Two lines are expected, first the shell's id and then its child's. If they don't come in
    // time the list is empty, which the caller checks before using the ids.
    if (!QTest::qWaitFor([&] { return readLines(mark).size() == 2; }, kPatienceMs))
        return {};
    QList<qint64> ids;
    for (const QString& line : readLines(mark))
        ids.append(line.toLongLong());
    return ids;
}

TEST_F(WorkspaceTest, ARunningScriptOrProgramOfTheBundleIsSeen)
{
    const QString script = m_folder.filePath("Waiting.app");
    writeFile(script + "/Contents/Info.plist", information("wait"));
    // The shell starts sleep, writes both ids, renames the file into place and then waits, so both
    // processes stay alive. The executable that runs is the system's shell, outside the bundle, so
    // isRunning cannot know this script by where its executable lies. The sleep ends after 30
    // seconds if a failed test leaves it behind.
    writeFile(script + "/Contents/MacOS/wait", "#!/bin/sh\nsleep 30 &\n{ echo $$; echo $!; } > \"$TESSERA_TEST_MARK.part\"\n"
                                               "mv \"$TESSERA_TEST_MARK.part\" \"$TESSERA_TEST_MARK\"\nwait\n");
    makeExecutable(script + "/Contents/MacOS/wait");
    // Reached through a link, the same bundle is running too.
    ASSERT_TRUE(QFile::link(script, m_folder.filePath("Linked.app")));

    EXPECT_FALSE(m_workspace->isRunning(script));
    const QList<qint64> ids = startWaiting(*m_workspace, script, m_mark);
    ASSERT_EQ(ids.size(), 2);
    EXPECT_TRUE(m_workspace->isRunning(script));
    EXPECT_TRUE(m_workspace->isRunning(m_folder.filePath("Linked.app")));
    EXPECT_FALSE(m_workspace->isRunning(m_folder.filePath("Wait.app")));
    // "Waiting.ap" is the beginning of "Waiting.app", so comparing paths as plain text without
    // regard to the folder's end would wrongly match here.
    EXPECT_FALSE(m_workspace->isRunning(m_folder.filePath("Waiting.ap")));
    // Both are killed: ending just the shell would leave its sleep running.
    for (const qint64 id : ids)
        ::kill(pid_t(id), SIGKILL);
    // Polled, because the processes disappear some time after the signal is sent.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_workspace->isRunning(script); }, kPatienceMs));

    // A program file of the bundle itself: the process's executable lies inside.
    const QString program = m_folder.filePath("Program.app");
    writeFile(program + "/Contents/Info.plist", information("sleep"));
    QDir().mkpath(program + "/Contents/MacOS");
    // A copy of a real program, not a script, so that the running executable itself is a file in
    // the bundle.
    ASSERT_TRUE(QFile::copy("/bin/sleep", program + "/Contents/MacOS/sleep"));
    makeExecutable(program + "/Contents/MacOS/sleep");
    QProcess sleeper;
    // Started without the Workspace: isRunning has to find processes that it did not start.
    sleeper.start(program + "/Contents/MacOS/sleep", {"30"});
    ASSERT_TRUE(sleeper.waitForStarted());
    EXPECT_TRUE(m_workspace->isRunning(program));
    // Its file replaced while it runs, it still runs from inside the bundle.
    ASSERT_TRUE(QFile::remove(program + "/Contents/MacOS/sleep"));
    // Linux adds " (deleted)" to the executable's path in /proc once the file is removed, but the
    // bundle's folder still stands at its front.
    EXPECT_TRUE(m_workspace->isRunning(program));
    sleeper.kill();
    // Collects the ended child, so that the next check can be made at once without polling.
    sleeper.waitForFinished();
    EXPECT_FALSE(m_workspace->isRunning(program));
}

TEST_F(WorkspaceTest, TheTrashTakesTheBundleWithItsInformation)
{
    const QString bundle = writeReportingBundle(m_folder.path(), "Old Notes.app");
    // XDG_DATA_HOME has to be set, and its Trash must not hold an "Old Notes.app" yet, as a second
    // item of that name could not be stored under the same one.
    const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + "/Trash";
    EXPECT_EQ(m_workspace->moveToTrash(bundle), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(bundle));
    EXPECT_TRUE(QFileInfo(trash + "/files/Old Notes.app/Contents/Info.plist").isFile());
    // The information file has the stored item's name with .trashinfo added. In its escaped form
    // the path ends in Old%20Notes.app, with the slashes kept.
    const QStringList info = readLines(trash + "/info/Old Notes.app.trashinfo");
    ASSERT_FALSE(info.isEmpty());
    EXPECT_EQ(info.at(0), "[Trash Info]");
    // Qt 6.4 writes the path as it is, where the format asks for it escaped as in addresses.
    EXPECT_TRUE(info.contains("Path=" + bundle) || info.contains("Path=" + QUrl::toPercentEncoding(bundle, "/")))
        << info.join('\n').toStdString();

    const std::optional<QString> failure = m_workspace->moveToTrash(m_folder.filePath("Gone.app"));
    ASSERT_TRUE(failure.has_value());
    EXPECT_FALSE(failure->isEmpty());
}

// Gives each test a message bus of its own, so the desktop's real file manager cannot answer. The
// daemon is declared before the connection and is therefore destroyed after it.
class WorkspaceRevealTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        m_daemon = test::DBusDaemon::start(&error);
        ASSERT_TRUE(m_daemon) << error;
        m_session = QDBusConnection::connectToBus(m_daemon->address(), "workspace-session");
        ASSERT_TRUE(m_session.isConnected());
    }

    void TearDown() override
    {
        // Gives up the fixture's own handle first. Qt keeps connections by name for the whole
        // process, so the name has to be released for the next test's SetUp.
        m_session = QDBusConnection(QStringLiteral("none"));
        QDBusConnection::disconnectFromBus("workspace-session");
    }

    // Makes a Workspace that records the URLs it would open. The recorder refers to this fixture,
    // so it must not be called after the fixture is gone.
    std::unique_ptr<Workspace> workspace(QDBusConnection session)
    {
        return Workspace::create(std::move(session), LinkOpener([this](const QUrl& url) {
                                     opened.append(url);
                                     return true;
                                 }));
    }

    std::unique_ptr<test::DBusDaemon> m_daemon;
    QDBusConnection m_session{QStringLiteral("none")};
    QList<QUrl> opened;
};

TEST_F(WorkspaceRevealTest, TheFileManagerShowsTheItem)
{
    test::BusPeer manager(m_daemon->address(), "file-manager");
    ASSERT_TRUE(manager.serve("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1"));
    // The Workspace is a temporary and is destroyed at the end of this statement, before the wait:
    // the call must reach the bus without it.
    workspace(m_session)->reveal("/Applications/My Notes.app");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !manager.calls().isEmpty(); }, kPatienceMs));
    const QDBusMessage call = manager.calls().first();
    EXPECT_EQ(call.interface(), "org.freedesktop.FileManager1");
    EXPECT_EQ(call.member(), "ShowItems");
    // Stops here on a wrong count, since the next line takes an argument by position.
    ASSERT_EQ(call.arguments().size(), 2);
    // Items travel as file URLs, so the space in the name becomes %20.
    EXPECT_EQ(call.arguments().at(0).toStringList(), QStringList{"file:///Applications/My%20Notes.app"});
    // Leaves time for a mistaken fallback to show itself; checking at once could miss it.
    QTest::qWait(100);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(WorkspaceRevealTest, WithoutAFileManagerTheFolderOpens)
{
    // On the bus, but nobody serves the file manager's name.
    workspace(m_session)->reveal("/Applications/My Notes.app");
    // Here too the Workspace is gone before the wait begins, so opening the folder after the file
    // manager proves absent must not depend on it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, kPatienceMs));
    // The folder that holds the item is opened, not the bundle: /Applications for /Applications/My
    // Notes.app.
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile("/Applications")});

    // Without a bus the folder opens at once.
    opened.clear();
    workspace(QDBusConnection(QStringLiteral("none")))->reveal("/opt/Tools/Editor.app");
    // Checked without a wait, so the folder has to be opened before reveal returns.
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile("/opt/Tools")});
}

}
}
