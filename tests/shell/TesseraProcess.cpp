/*
 * Runs the built application as a child process and reads its frame reports from a pipe.
 * prepareHome comes first, because the constructor only points the environment at the home's
 * folders and does not make them. The constructor gives the child the write end and keeps the read
 * end; nextFrame gathers bytes from it in m_pending until a line is whole. The child's own output
 * takes a separate path, through QProcess into m_output.
 */
#include "TesseraProcess.h"

#include "EventLoop.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QSettings>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace tessera::test {
namespace {

// The descriptor number the child reports on.
constexpr int kChildDescriptor = 3;

}

QString TesseraProcess::executable()
{
    return bundleFolder() + QStringLiteral("/Contents/MacOS/Tessera");
}

void TesseraProcess::prepareHome(const QString& home)
{
    for (const char* folder : {"/.config", "/.local/share", "/.cache", "/.local/state", "/runtime"})
        QDir().mkpath(home + QLatin1String(folder));
    // The XDG rules want the runtime folder open to its owner alone.
    QFile::setPermissions(home + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The settings reach the disk at the latest when this object goes at the end of the function,
    // so before a child started afterwards reads them.
    QSettings settings(home + QStringLiteral("/.config/Brenvale/Tessera.conf"), QSettings::NativeFormat);
    settings.setValue(QStringLiteral("updates.automatic"), false);
}

TesseraProcess::TesseraProcess(const QString& home, const QStringList& arguments, Display display)
{
    int ends[2];
    // Without a pipe the child is never started, and started() stays false. O_CLOEXEC keeps both
    // ends out of the child unless the modifier below lets one through.
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return;
    m_frames.reset(ends[0]);
    const int writeEnd = ends[1];

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/.local/state"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    environment.insert(QStringLiteral("TESSERA_FRAME_REPORT_FD"), QString::number(kChildDescriptor));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                       display == Display::x11 ? QStringLiteral("xcb") : QStringLiteral("offscreen"));
    // No session bus: nothing of the desktop answers the child.
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // Runs in the child between fork and exec, so it may make only plain system calls. A duplicate
    // made by dup2 stays open across exec; but dup2 onto the same number changes nothing, so there
    // the close-on-exec flag is cleared instead.
    m_process.setChildProcessModifier([writeEnd] {
        if (writeEnd == kChildDescriptor)
            ::fcntl(writeEnd, F_SETFD, 0);
        else
            ::dup2(writeEnd, kChildDescriptor);
    });
    QObject::connect(&m_process, &QProcess::readyRead, [this] { m_output += m_process.readAll(); });
    m_process.start(executable(), arguments);
    // The child must have its copy before the parent closes the write end. With that closed, the
    // pipe ends when the child does.
    m_process.waitForStarted();
    ::close(writeEnd);
}

TesseraProcess::~TesseraProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool TesseraProcess::frameWaiting() const
{
    // One read can bring several reports, so a whole line may be waiting here while the pipe is
    // empty.
    if (m_pending.contains('\n'))
        return true;
    pollfd ready{m_frames.get(), POLLIN, 0};
    return ::poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN);
}

std::optional<qint64> TesseraProcess::nextFrame(int milliseconds)
{
    const bool arrived = waitUntil(
        [&] {
            pollfd ready{m_frames.get(), POLLIN, 0};
            // Polling without a wait keeps the read from blocking the event loop; part of a line
            // stays in m_pending for the next try.
            if (::poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN)) {
                char buffer[256];
                const ssize_t count = ::read(m_frames.get(), buffer, sizeof buffer);
                if (count > 0)
                    m_pending.append(buffer, count);
            }
            return m_pending.contains('\n');
        },
        milliseconds);
    if (!arrived)
        return std::nullopt;
    const qsizetype end = m_pending.indexOf('\n');
    const QByteArray line = m_pending.left(end);
    m_pending.remove(0, end + 1);
    bool ok = false;
    const qint64 time = line.toLongLong(&ok);
    // A line that is not a number is used up and gives nothing, just as a timeout does.
    return ok ? std::optional<qint64>(time) : std::nullopt;
}

void TesseraProcess::signal(int number) const
{
    // Without a running child the identifier is 0, and kill would signal the test's own process
    // group.
    if (m_process.processId() > 0)
        ::kill(pid_t(m_process.processId()), number);
}

bool TesseraProcess::waitForExit(int milliseconds)
{
    return waitUntil([&] { return m_process.state() == QProcess::NotRunning; }, milliseconds);
}

QString TesseraProcess::output()
{
    // The text is kept, so each call returns everything since the start.
    m_output += m_process.readAll();
    return QString::fromLocal8Bit(m_output);
}

}
