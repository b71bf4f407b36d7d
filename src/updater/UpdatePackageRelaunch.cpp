// The relaunch of UpdatePackage. It needs neither the network nor OpenSSL, so it stays in the
// program while the rest of UpdatePackage lives in the roads' module.
#include "updater/UpdatePackage.h"

#include <QCoreApplication>
#include <QProcess>

namespace tessera {

namespace {

constexpr auto kShell = "/bin/sh";
constexpr auto kRelaunchName = "tessera-update";

}

const QString& UpdatePackage::relaunchScript()
{
    // $1 the process to wait for, $2 the application; tests may pass a count ($3) and interval ($4).
    static const QString script = QStringLiteral(
        "i=0\n"
        "while [ \"$i\" -lt \"${3:-150}\" ]; do\n"
        "  kill -0 \"$1\" 2>/dev/null || exec \"$2/Contents/MacOS/tessera-open\" -n \"$2\"\n"
        "  sleep \"${4:-0.2}\"\n"
        "  i=$((i + 1))\n"
        "done\n");
    return script;
}

UpdateResult<qint64> UpdatePackage::scheduleRelaunch(const QString& application)
{
    return startRelaunch({QStringLiteral("-c"), relaunchScript(), QLatin1String(kRelaunchName),
                          QString::number(QCoreApplication::applicationPid()), application});
}

UpdateResult<qint64> UpdatePackage::scheduleRelaunch(const QString& application, qint64 process, int passes, const QString& interval)
{
    return startRelaunch({QStringLiteral("-c"), relaunchScript(), QLatin1String(kRelaunchName), QString::number(process), application,
                          QString::number(passes), interval});
}

UpdateResult<qint64> UpdatePackage::startRelaunch(const QStringList& arguments)
{
    QProcess process;
    process.setProgram(QLatin1String(kShell));
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    qint64 identifier = 0;
    if (!process.startDetached(&identifier))
        return UpdateFailure::process(QProcess::FailedToStart);
    return identifier;
}

}
