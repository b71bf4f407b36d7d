// The built Tessera started again while it runs: the later start hands "reopen", or its files,
// to the running one and ends with success; a launcher killed outright leaves the next start to serve.
#include "TesseraProcess.h"

#include "EventLoop.h"

#include "model/LibraryFileCodec.h"
#include "samples/SampleApps.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <csignal>

using namespace tessera;
using tessera::test::TesseraProcess;

namespace {

class LauncherInstance : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        TesseraProcess::prepareHome(home());
        ASSERT_TRUE(samples::writeSamples(home() + QStringLiteral("/Applications"), 4));
    }

    QString home() const { return m_folder.path(); }

    std::optional<LibraryFile> stored() const
    {
        QFile file(home() + QStringLiteral("/.local/share/Tessera/Library.json"));
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        FileResult<LibraryFile> read = LibraryFileCodec::decode(file.readAll());
        return read.ok() ? std::optional<LibraryFile>(std::move(read).value()) : std::nullopt;
    }

    // The library file names `path` among its sources, within the patience.
    bool storedSource(const QString& path) const
    {
        return test::waitUntil(
            [&] {
                const std::optional<LibraryFile> file = stored();
                return file && file->settings.customSources.contains(QUrl::fromLocalFile(path));
            },
            20000);
    }

    QString folder(const QString& name) const
    {
        const QString path = home() + u'/' + name;
        QDir().mkpath(path);
        return path;
    }

    // A later start, to its end; its exit code, or -1 when it did not end.
    int startAgain(const QStringList& arguments) const
    {
        TesseraProcess again(home(), arguments, TesseraProcess::Display::offscreen);
        if (!again.waitForExit())
            return -1;
        EXPECT_FALSE(again.frameWaiting()) << "the later start showed a launcher of its own";
        return again.exitStatus() == QProcess::NormalExit ? again.exitCode() : -1;
    }

private:
    QTemporaryDir m_folder;
};

TEST_F(LauncherInstance, ALaterStartReachesTheRunningLaunchersReopenOrOpen)
{
    TesseraProcess first(home(), {"--background"}, TesseraProcess::Display::offscreen);
    ASSERT_TRUE(test::waitUntil([&] { return stored().has_value(); }, 20000)) << first.output().toStdString();
    EXPECT_FALSE(first.frameWaiting());

    // Without paths: the reopen shows the hidden launcher, and the next one hides it.
    EXPECT_EQ(startAgain({}), 0);
    EXPECT_TRUE(first.nextFrame()) << first.output().toStdString();
    EXPECT_EQ(startAgain({}), 0);
    test::spin(300);
    EXPECT_EQ(startAgain({}), 0);
    EXPECT_TRUE(first.nextFrame());

    // With a path: it becomes a source of the first.
    const QString extra = folder(QStringLiteral("Extra"));
    EXPECT_EQ(startAgain({QStringLiteral("--"), extra}), 0);
    EXPECT_TRUE(storedSource(extra));

    first.signal(SIGTERM);
    ASSERT_TRUE(first.waitForExit());
    EXPECT_EQ(first.exitCode(), 0);
}

TEST_F(LauncherInstance, PathsOnTheFirstStartsOwnCommandLineAreOpenedAfterLaunch)
{
    const QString extra = folder(QStringLiteral("Given"));
    TesseraProcess first(home(), {"--background", extra}, TesseraProcess::Display::offscreen);
    // Opening files shows the launcher, even after "--background".
    ASSERT_TRUE(first.nextFrame()) << first.output().toStdString();
    EXPECT_TRUE(storedSource(extra));
    first.signal(SIGTERM);
    ASSERT_TRUE(first.waitForExit());
}

TEST_F(LauncherInstance, AfterTheFirstIsKilledTheNextStartServes)
{
    {
        TesseraProcess first(home(), {}, TesseraProcess::Display::offscreen);
        ASSERT_TRUE(first.nextFrame()) << first.output().toStdString();
        first.signal(SIGKILL);
        ASSERT_TRUE(first.waitForExit());
    }
    TesseraProcess next(home(), {}, TesseraProcess::Display::offscreen);
    ASSERT_TRUE(next.nextFrame()) << next.output().toStdString();
    EXPECT_EQ(startAgain({}), 0);
    next.signal(SIGTERM);
    ASSERT_TRUE(next.waitForExit());
    EXPECT_EQ(next.exitCode(), 0);
}

}
