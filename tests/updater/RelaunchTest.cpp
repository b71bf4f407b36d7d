/*
 * Runs the relaunch with real processes instead of mocks. Each test builds a small bundle whose
 * program leaves a marker file, so the marker tells whether the bundle was started. The relaunch
 * tests hand a sleeping process to UpdatePackage::scheduleRelaunch and then follow the shell it
 * returns by process id. Waiting is done by polling, since neither the shell nor the program is a
 * child that QProcess could wait for here. The last test calls the opening tool directly and
 * checks its exit codes.
 */
#include "ReleaseFixture.h"

#include "updater/UpdatePackage.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace tessera;
using tessera::test::ReleaseFixture;

namespace {

const QString kOpenTool = QStringLiteral(TESSERA_OPEN_TOOL);

// Whether a process still runs; a zombie that nobody has reaped yet does not.
bool running(qint64 process)
{
    // Signal 0 delivers nothing and only asks whether the process can be signalled. A zombie still
    // passes, hence the look at its state below.
    if (kill(pid_t(process), 0) != 0)
        return false;
    QFile status(QStringLiteral("/proc/%1/stat").arg(process));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = status.readAll();
    // The name field stands in parentheses and may contain some itself, so the last one ends it.
    // In "812 (sh) S 1" it is at index 7 and the state at index 9.
    const qsizetype end = text.lastIndexOf(')');
    return end < 0 || text.mid(end + 2, 1) != "Z";
}

template <typename Condition>
bool waitFor(Condition condition, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is tried before the clock, so one that already holds passes whatever the
    // limit, and it gets another try after the last sleep.
    while (!condition()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QThread::msleep(20);
    }
    return true;
}

class Relaunch : public ::testing::Test {
protected:
    // A bundle whose program writes its /proc status line into the marker file, with the opening
    // tool in its Contents/MacOS/ as the relaunch expects.
    void SetUp() override
    {
        m_marker = m_folder.filePath(QStringLiteral("marker"));
        m_bundle = m_folder.filePath(QStringLiteral("Applications/Tessera.app"));
        ReleaseFixture::write(m_bundle + QStringLiteral("/Contents/Info.plist"),
                              "<plist><dict><key>CFBundleExecutable</key><string>Tessera</string></dict></plist>\n");
        // $$ is the shell's own id, so the line describes the bundle's program and not the cat
        // that reads it.
        ReleaseFixture::write(m_bundle + QStringLiteral("/Contents/MacOS/Tessera"),
                              "#!/bin/sh\ncat /proc/$$/stat > '" + QFile::encodeName(m_marker) + "'\n", 0755);
        ASSERT_TRUE(QFile::copy(kOpenTool, m_bundle + QStringLiteral("/Contents/MacOS/tessera-open")));
    }

    // A process to watch, which runs until it is stopped.
    void startWatched()
    {
        // Sixty seconds outlast the waits of the tests, so the process ends when a test stops it
        // and not by itself.
        m_watched.start(QStringLiteral("/bin/sleep"), {QStringLiteral("60")});
        ASSERT_TRUE(m_watched.waitForStarted());
    }
    void stopWatched()
    {
        m_watched.kill();
        m_watched.waitForFinished(); // Reaped, so that it is gone for the shell too.
    }

    void TearDown() override
    {
        // A failed ASSERT leaves the test body early, but TearDown still runs and ends the
        // process.
        if (m_watched.state() != QProcess::NotRunning)
            stopWatched();
    }

    QTemporaryDir m_folder;
    QString m_bundle;
    QString m_marker;
    QProcess m_watched;
};

}

TEST_F(Relaunch, TheBundleStartsOnceTheProcessHasEnded)
{
    startWatched();
    // A hundred passes of 0.05 seconds watch for about 5 seconds, far longer than the 300
    // milliseconds in which the marker must stay absent.
    const auto shell = UpdatePackage::scheduleRelaunch(m_bundle, m_watched.processId(), 100, QStringLiteral("0.05"));
    ASSERT_TRUE(shell.ok());
    EXPECT_TRUE(running(shell.value()));
    QThread::msleep(300);
    EXPECT_FALSE(QFileInfo::exists(m_marker));
    stopWatched();
    // The redirection creates the marker empty before cat fills it, so its size is awaited and not
    // its existence.
    ASSERT_TRUE(waitFor([&] { return QFileInfo(m_marker).size() > 0; }, 10000));
    // The program leads a session of its own.
    QFile marker(m_marker);
    ASSERT_TRUE(marker.open(QIODevice::ReadOnly));
    const QByteArray status = marker.readAll();
    // Split after the name, "812 (Tessera) S 1 812 812 0" gives the state, the parent, the group
    // and the session as fields 0 to 3.
    const QList<QByteArray> fields = status.mid(status.lastIndexOf(')') + 2).split(' ');
    ASSERT_GT(fields.size(), 4);
    EXPECT_EQ(fields[3], status.left(status.indexOf(' '))); // session id = own process id
    EXPECT_TRUE(waitFor([&] { return !running(shell.value()); }, 5000));
}

TEST_F(Relaunch, NothingStartsWhenTheProcessOutlivesThePasses)
{
    startWatched();
    // Five passes of 0.05 seconds are over after about a quarter of a second, while the watched
    // process still runs.
    const auto shell = UpdatePackage::scheduleRelaunch(m_bundle, m_watched.processId(), 5, QStringLiteral("0.05"));
    ASSERT_TRUE(shell.ok());
    ASSERT_TRUE(waitFor([&] { return !running(shell.value()); }, 10000));
    // The process ends only after the shell has gone; the pause then gives a wrongly started
    // program time to write its marker.
    stopWatched();
    QThread::msleep(300);
    EXPECT_FALSE(QFileInfo::exists(m_marker));
}

TEST_F(Relaunch, TheScriptIsConstantAndCountsItsOwnPasses)
{
    const QString& script = UpdatePackage::relaunchScript();
    // Equal addresses show that both calls return the same string and not one built for each call.
    EXPECT_EQ(&script, &UpdatePackage::relaunchScript());
    // The defaults of 150 passes and 0.2 seconds make a watch of about 30 seconds.
    EXPECT_TRUE(script.contains(QStringLiteral("${3:-150}")));
    EXPECT_TRUE(script.contains(QStringLiteral("${4:-0.2}")));
    EXPECT_TRUE(script.contains(QStringLiteral("kill -0 \"$1\"")));
    EXPECT_TRUE(script.contains(QStringLiteral("exec \"$2/Contents/MacOS/tessera-open\" -n \"$2\"")));
    EXPECT_FALSE(script.contains(QStringLiteral("jot")));
}

TEST_F(Relaunch, OpenToolArguments)
{
    // The tool answers 2 when its arguments have the wrong form, and 1 when the form is right but
    // the bundle cannot be opened.
    const QString tool = m_bundle + QStringLiteral("/Contents/MacOS/tessera-open");
    EXPECT_EQ(ReleaseFixture::run(tool, {}), 2);
    EXPECT_EQ(ReleaseFixture::run(tool, {m_bundle}), 2);
    EXPECT_EQ(ReleaseFixture::run(tool, {QStringLiteral("-a"), m_bundle}), 2);
    EXPECT_EQ(ReleaseFixture::run(tool, {QStringLiteral("-n"), m_bundle, m_bundle}), 2);
    EXPECT_EQ(ReleaseFixture::run(tool, {QStringLiteral("-n"), m_folder.filePath(QStringLiteral("Missing.app"))}), 1);
    struct Case {
        const char* name;
        QByteArray information;
    } cases[] = {
        {"no executable", "<plist><dict/></plist>\n"},
        {"a path", "<plist><dict><key>CFBundleExecutable</key><string>../../../bin/true</string></dict></plist>\n"},
        {"a missing program", "<plist><dict><key>CFBundleExecutable</key><string>Other</string></dict></plist>\n"},
        {"a link", "<plist><dict><key>CFBundleExecutable</key><string>Linked</string></dict></plist>\n"},
    };
    // The link leads to a program that exists, so the refusal cannot come from a missing file.
    QFile::link(QStringLiteral("/bin/true"), m_bundle + QStringLiteral("/Contents/MacOS/Linked"));
    for (const Case& row : cases) {
        ReleaseFixture::write(m_bundle + QStringLiteral("/Contents/Info.plist"), row.information);
        EXPECT_EQ(ReleaseFixture::run(tool, {QStringLiteral("-n"), m_bundle}), 1) << row.name;
    }
    EXPECT_FALSE(QFileInfo::exists(m_marker));
}
