/*
 * Runs the build's own install step as a child process and parses an entry file from disk, so that
 * the install tests share both.
 */
#include "InstallTesting.h"

#include <QFile>
#include <QProcess>

namespace tessera::test {

::testing::AssertionResult install(const QString& prefix)
{
    QProcess cmake;
    cmake.setProcessChannelMode(QProcess::MergedChannels);
    cmake.start(QStringLiteral(TESSERA_CMAKE),
                {QStringLiteral("--install"), QStringLiteral(TESSERA_BUILD_DIR), QStringLiteral("--prefix"), prefix});
    // Qt's exit code is only valid after a normal exit, so the exit status is checked before it.
    if (!cmake.waitForFinished(120000) || cmake.exitStatus() != QProcess::NormalExit || cmake.exitCode() != 0)
        return ::testing::AssertionFailure() << "cmake --install failed: " << cmake.readAll().toStdString();
    return ::testing::AssertionSuccess();
}

std::optional<AutostartEntry> readEntry(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return AutostartEntry::parse(file.readAll());
}

}
