/*
 * Runs the current test once more in a child process and lets parent and child tell each other
 * apart through two environment variables. start() puts the role and the folder into the child's
 * environment and narrows the child to the one running test; there role() and folder() read them
 * back. unprivileged() builds on this, so a test calls it first and returns at once when it yields
 * false.
 */
#include "Rerun.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessera::test {

namespace {

constexpr auto kRole = "TESSERA_RERUN";
constexpr auto kFolder = "TESSERA_RERUN_FOLDER";
constexpr auto kUnprivileged = "unprivileged";

QString currentTest()
{
    // Null outside a running test, so start() has to be called from within one.
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return QString::fromUtf8(info->test_suite_name()) + u'.' + QString::fromUtf8(info->name());
}

}

QString Rerun::role()
{
    return qEnvironmentVariable(kRole);
}

QString Rerun::folder()
{
    return qEnvironmentVariable(kFolder);
}

int Rerun::start(const QStringList& launcher, const QString& role, const QString& folder, int timeout)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(kRole), role);
    environment.insert(QLatin1String(kFolder), folder);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    // With {"setpriv", "--reuid=65534"} the program is setpriv, and its arguments are
    // --reuid=65534, this binary and the filter; an empty launcher has no first entry to start.
    const QStringList arguments = launcher.mid(1) + QStringList{QCoreApplication::applicationFilePath(),
                                                                QStringLiteral("--gtest_filter=") + currentTest()};
    process.start(launcher.first(), arguments);
    // A launcher that could not be started ends here as well, with -1.
    if (!process.waitForFinished(timeout) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

bool Rerun::unprivileged(const std::function<void(const QString& folder)>& prepare)
{
    if (role() == QLatin1String(kUnprivileged) || geteuid() != 0)
        return true;
    QTemporaryDir shared;
    // QTemporaryDir makes its folder for the owner alone, so without this user 65534 could not
    // enter it.
    chmod(QFile::encodeName(shared.path()).constData(), 0755);
    if (prepare)
        prepare(shared.path());
    const int result = start({QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                              QStringLiteral("--clear-groups")},
                             QLatin1String(kUnprivileged), shared.path());
    EXPECT_EQ(result, 0) << "the unprivileged run of " << currentTest().toStdString() << " failed";
    return false;
}

}
