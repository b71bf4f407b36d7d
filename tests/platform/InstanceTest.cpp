/*
 * Checks that one instance serves each library folder and that later starts hand their request to
 * it and end. Some tests call Instance directly for the message format and for the folder that
 * holds the socket. The others run a helper program as Peer, wait until it prints that it serves,
 * and then reach it through a second Peer or with raw bytes from sendRaw. What the server accepted
 * is read from the lines it prints, so a test must wait for serving before it sends.
 */
#include "platform/Instance.h"

#include "support/QtPrinting.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tessera {
namespace {

using Request = Instance::Request;
using Kind = Instance::Request::Kind;

// An upper limit, not a delay: the waits end as soon as their condition holds.
constexpr int kPatienceMs = 10000;

// The helper programs inherit this variable, so socket paths worked out from it here are the ones
// they use.
QString runtime()
{
    return qEnvironmentVariable("XDG_RUNTIME_DIR");
}

TEST(InstanceTest, RequestsTravelAsMessagesAndOnlyWellFormedOnesComeBack)
{
    const Request reopen{Kind::reopen, {}, "desktop-1_TIME42"};
    const Request open{Kind::open, {"/home/u/My Apps", "/opt/Ünïcode.app"}, ""};
    for (const Request& request : {reopen, open, Request{}})
        EXPECT_EQ(Instance::decode(Instance::encode(request)), request);
    // The kind, a zero byte, the start-up id and a zero byte: 6 + 1 + 16 + 1 = 24. The length is
    // given because a QByteArray made from a plain literal would stop at the first zero byte.
    EXPECT_EQ(Instance::encode(reopen), QByteArray("reopen\0desktop-1_TIME42\0", 24));

    const QByteArray huge = "open\0\0/" + QByteArray(Instance::kMaxMessageBytes, 'a') + '\0';
    struct Case {
        const char* name;
        QByteArray message;
    };
    // The explicit lengths count the zero bytes inside and at the end of the literals; change them
    // together with the text.
    const Case refused[] = {
        {"empty", ""},
        {"no end", QByteArray("reopen\0", 7)},
        {"another word", QByteArray("quit\0\0", 6)},
        {"reopen with a path", QByteArray("reopen\0\0/a\0", 11)},
        {"open without a path", QByteArray("open\0\0", 6)},
        {"a relative path", QByteArray("open\0\0Notes.app\0", 16)},
        {"an empty path", QByteArray("open\0\0/a\0\0", 10)},
        {"a start-up id with a space", QByteArray("reopen\0a b\0", 11)},
        {"a start-up id with a line break", QByteArray("reopen\0a\nb\0", 11)},
        {"no start-up id field", QByteArray("reopen\0", 7) + QByteArray("x")},
        {"bytes that are no text", QByteArray("open\0\0/\xff\xfe\0", 10)},
        {"over 64 KiB", huge},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Instance::decode(c.message), std::nullopt);
    }
    // Paths come back cleaned.
    EXPECT_EQ(Instance::decode(QByteArray("open\0\0/a//b/./c/\0", 17))->paths, QStringList{"/a/b/c"});
}

TEST(InstanceTest, WithoutASafeFolderEveryStartRunsAlone)
{
    QTemporaryDir library;
    QTemporaryDir other;
    // An empty and a relative runtime folder are both refused, so such a start neither serves nor
    // hands over.
    EXPECT_EQ(Instance::start(library.path(), {}, QString()).role(), Instance::Role::alone);
    EXPECT_EQ(Instance::start(library.path(), {}, QStringLiteral("relative/runtime")).role(), Instance::Role::alone);

    struct Case {
        const char* name;
        // Gets the path of the folder made by the first start and changes it into something the
        // next start must refuse.
        std::function<void(const QString& folder)> spoil;
    };
    const Case cases[] = {
        {"open to others", [](const QString& folder) { ::chmod(QFile::encodeName(folder), 0755); }},
        {"readable by the group", [](const QString& folder) { ::chmod(QFile::encodeName(folder), 0740); }},
        {"a link to a folder of ours", [&](const QString& folder) {
             // The folder has to go first, as a link cannot be made under a name that is taken.
             QDir(folder).removeRecursively();
             ::chmod(QFile::encodeName(other.path()), 0700);
             // The target is ours and has mode 0700, so being a link is the one thing wrong with
             // it.
             QFile::link(other.path(), folder);
         }},
        {"a file", [](const QString& folder) {
             QDir(folder).removeRecursively();
             QFile file(folder);
             file.open(QIODevice::WriteOnly);
         }},
        {"someone else's", [](const QString& folder) {
             // Only root can give a folder away. For other users this case falls back to opening
             // the folder, as in the first case.
             if (::getuid() == 0)
                 ASSERT_EQ(::chown(QFile::encodeName(folder), 65534, 65534), 0);
             else
                 ::chmod(QFile::encodeName(folder), 0755);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir base;
        const QString folder = Instance::folder(base.path());
        // The first start makes the folder as it should be.
        {
            // The inner scope ends this instance before the folder is spoilt, so the next start is
            // judged by the folder and not by a server still running.
            const Instance made = Instance::start(library.path(), {}, base.path());
            EXPECT_EQ(made.role(), Instance::Role::first);
        }
        struct stat status {};
        // lstat does not follow links, so the mode is that of the entry itself. The mask keeps the
        // set-id and sticky bits too, which must be clear.
        ASSERT_EQ(::lstat(QFile::encodeName(folder), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0700u);
        c.spoil(folder);
        EXPECT_EQ(Instance::start(library.path(), {}, base.path()).role(), Instance::Role::alone);
        // Takes away the link or the file; a real folder stays and goes with base.
        QFile::remove(folder);
    }
}

// The stand-in for Tessera that serves, with the lines it printed.
class Peer {
public:
    // The library folder is the first argument and the paths follow. An empty start-up id leaves
    // the inherited environment as it is. The constructor does not wait; serving() or exitCode()
    // do.
    explicit Peer(const QString& library, const QStringList& paths = {}, const QByteArray& startupId = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!startupId.isEmpty())
            environment.insert("DESKTOP_STARTUP_ID", QString::fromLatin1(startupId));
        m_process.setProcessEnvironment(environment);
        m_process.start(TESSERA_INSTANCE_PEER, QStringList{library} + paths);
    }
    ~Peer()
    {
        // Asks the helper to end and kills it only when it has not done so in time, so no server
        // outlives its test.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(kPatienceMs))
                m_process.kill();
        }
    }

    QProcess& process() { return m_process; }

    // The lines printed so far, without the arrival times.
    QStringList lines()
    {
        // Reading empties the process's buffer, so the output is collected in m_output and split
        // anew on each call; a line cut in two by one read is whole after the next.
        m_output += QString::fromUtf8(m_process.readAllStandardOutput());
        QStringList lines;
        for (const QString& line : m_output.split(u'\n', Qt::SkipEmptyParts))
            lines.append(line == u"serving" ? line : line.section(u'\t', 1));
        return lines;
    }

    bool serving() { return QTest::qWaitFor([&] { return lines().contains("serving"); }, kPatienceMs); }
    bool received(int count)
    {
        // One more than count, because the serving line is among them: received(1) waits for two
        // lines.
        return QTest::qWaitFor([&] { return lines().size() >= count + 1; }, kPatienceMs);
    }

    // The code of a start that ends by itself.
    int exitCode()
    {
        // -1 means it did not end in time and -2 that it crashed; neither can be mistaken for the
        // 0 that the tests expect.
        if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(kPatienceMs))
            return -1;
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -2;
    }

private:
    QProcess m_process;
    QString m_output;
};

// Connects to the socket as any local program could and writes `bytes`, then ends the message.
void sendRaw(const QString& socketPath, const QByteArray& bytes)
{
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(socket, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(socketPath);
    // Strictly less leaves room for a closing zero byte, which is there because the address starts
    // out zeroed.
    ASSERT_LT(size_t(path.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    ASSERT_EQ(::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    // A reader that closes early makes the rest fail; that is fine here.
    for (qsizetype sent = 0; sent < bytes.size();) {
        // MSG_NOSIGNAL turns a closed reader into an error; without it SIGPIPE would end the whole
        // test program. One call may take only part of the bytes, hence the loop.
        const ssize_t count = ::send(socket, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (count <= 0)
            break;
        sent += count;
    }
    ::shutdown(socket, SHUT_WR);
    ::close(socket);
}

TEST(InstanceTest, ASecondStartReachesTheFirstAndEnds)
{
    QTemporaryDir library;
    Peer first(library.path());
    // Without this wait the next Peer could win and become the server itself.
    ASSERT_TRUE(first.serving());

    Peer reopen(library.path(), {}, "desktop-7_TIME99");
    EXPECT_EQ(reopen.exitCode(), 0);
    // Waiting for each request before the next start fixes the order of the lines compared below.
    ASSERT_TRUE(first.received(1));
    // A start with files hands them over made absolute, from its own working folder.
    Peer open(library.path(), {"/opt/Tools", "Notes.app", "file:///srv/My%20Apps"});
    // The relative name is expected under this test's current folder, which the helper inherits,
    // and the file URL as a plain path with %20 turned into a space.
    EXPECT_EQ(open.exitCode(), 0);
    ASSERT_TRUE(first.received(2));
    EXPECT_EQ(first.lines(), (QStringList{"serving", "reopen\t[desktop-7_TIME99]",
                                          "open\t[]\t/opt/Tools\t" + QDir::currentPath() + "/Notes.app\t/srv/My Apps"}));

    // Another library folder has an instance of its own.
    QTemporaryDir demo;
    Peer elsewhere(demo.path());
    EXPECT_TRUE(elsewhere.serving());
}

TEST(InstanceTest, OversizedMalformedAndRelativeMessagesChangeNothing)
{
    QTemporaryDir library;
    Peer first(library.path());
    ASSERT_TRUE(first.serving());
    const QString socket = Instance::socketPath(library.path(), runtime());
    sendRaw(socket, "open\0\0/" + QByteArray(Instance::kMaxMessageBytes, 'a') + '\0');
    // No zero byte ends this message, so it is incomplete when the connection closes.
    sendRaw(socket, "hello");
    sendRaw(socket, QByteArray("open\0\0Notes.app\0", 16));
    sendRaw(socket, QByteArray());
    // What comes after them still arrives, alone.
    sendRaw(socket, QByteArray("reopen\0last\0", 12));
    ASSERT_TRUE(first.received(1));
    // Gives a line that should not be there time to show up before the exact comparison.
    QTest::qWait(200);
    EXPECT_EQ(first.lines(), (QStringList{"serving", "reopen\t[last]"}));
}

TEST(InstanceTest, AfterTheFirstIsKilledTheNextStartServes)
{
    QTemporaryDir library;
    {
        Peer first(library.path());
        ASSERT_TRUE(first.serving());
        // kill() cannot be caught, so the helper gets no chance to remove its socket.
        first.process().kill();
        first.process().waitForFinished();
    }
    // Its socket is still there, with nobody behind it.
    ASSERT_TRUE(QFile::exists(Instance::socketPath(library.path(), runtime())));
    Peer next(library.path());
    ASSERT_TRUE(next.serving());
    Peer reopen(library.path());
    // A second start that ends with 0 and is received shows that the new server can really be
    // reached.
    EXPECT_EQ(reopen.exitCode(), 0);
    EXPECT_TRUE(next.received(1));
}

TEST(InstanceTest, TwoStartsAtOnceMakeOneInstance)
{
    // Which start wins depends on timing, so several rounds give the race more chances to go
    // wrong.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        QTemporaryDir library;
        Peer one(library.path());
        Peer two(library.path());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return one.process().state() == QProcess::NotRunning || two.process().state() == QProcess::NotRunning; },
            kPatienceMs));
        // The start that has ended is the one that handed over; the one still running must be the
        // server.
        Peer& served = one.process().state() == QProcess::NotRunning ? two : one;
        Peer& handed = &served == &one ? two : one;
        EXPECT_EQ(handed.exitCode(), 0);
        EXPECT_TRUE(served.serving());
        EXPECT_TRUE(served.received(1));
    }
}

TEST(InstanceTest, AnotherUsersMessageIsDropped)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to connect as another user";
    QTemporaryDir library;
    Peer first(library.path());
    ASSERT_TRUE(first.serving());
    // The folders on the way opened up for this test only: the peer's user is what stops it now.
    const QString socket = Instance::socketPath(library.path(), runtime());
    const QStringList folders{test::home(), runtime(), Instance::folder(runtime())};
    // 0711 lets others pass through a folder without listing it.
    for (const QString& folder : folders)
        ASSERT_EQ(::chmod(QFile::encodeName(folder), 0711), 0);
    // Connecting to a Unix socket on Linux needs write permission on its file.
    ASSERT_EQ(::chmod(QFile::encodeName(socket), 0777), 0);
    // Encoded before the fork, since the child must not allocate memory.
    const QByteArray path = QFile::encodeName(socket);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The group is changed before the user, because without root the child could no longer change
    // it. Exit codes 2 and 3 tell a failed switch from a failed connection.
    if (child == 0) {
        // Only system calls between fork and exit: the parent has threads.
        if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)
            ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            ::_exit(3);
        // sizeof counts the literal's closing zero byte, which ends the id field: 6 + 1 + 8 + 1 =
        // 16 bytes. The message is well formed, so only its sender can be the reason to drop it.
        const char message[] = "reopen\0intruder";
        ::send(fd, message, sizeof message, MSG_NOSIGNAL);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Closed again before the assertions, which could leave the test early.
    for (const QString& folder : folders)
        ::chmod(QFile::encodeName(folder), 0700);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    // Sent as the server's own user, this shows that it still serves after dropping the other
    // message.
    sendRaw(socket, QByteArray("reopen\0ours\0", 12));
    ASSERT_TRUE(first.received(1));
    QTest::qWait(200);
    EXPECT_EQ(first.lines(), (QStringList{"serving", "reopen\t[ours]"}));
}

}
}
