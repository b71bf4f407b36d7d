/*
 * Runs a private dbus-daemon out of a temporary folder that holds both its configuration and its
 * socket. start() creates the folder, writes the configuration, and waits through startReporting()
 * for the daemon's address. Process, address and folder then belong to the returned object, whose
 * destructor gives them up.
 */
#include "DBusDaemon.h"

#include "ChildProcess.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tessera::test {
namespace {

constexpr int kStartTimeoutMs = 10000;

void setError(std::string* error, std::string text)
{
    if (error)
        *error = std::move(text);
}

}

std::unique_ptr<DBusDaemon> DBusDaemon::start(std::string* error)
{
    QString pattern = QDir::tempPath() + QStringLiteral("/tessera-bus-XXXXXX");
    // A mutable copy, because mkdtemp replaces the X's in place; from then on it holds the real
    // path, which the listen address below uses.
    QByteArray folderBytes = QFile::encodeName(pattern);
    if (!mkdtemp(folderBytes.data())) {
        setError(error, std::string("mkdtemp: ") + std::strerror(errno));
        return nullptr;
    }
    const QString folder = QFile::decodeName(folderBytes);
    const QString config = folder + QStringLiteral("/bus.conf");
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) {
        setError(error, "cannot write the bus configuration");
        return nullptr;
    }
    // With "unix:dir=" the daemon picks the socket's name itself, so clients can learn the address
    // only from its report.
    file.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n  <type>session</type>\n  <listen>unix:dir="
               + folderBytes
               + "</listen>\n  <auth>EXTERNAL</auth>\n"
                 "  <policy context=\"default\">\n"
                 "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                 "    <allow eavesdrop=\"true\"/>\n"
                 "    <allow own=\"*\"/>\n"
                 "  </policy>\n</busconfig>\n");
    // Flushes the configuration to disk before the daemon reads it.
    file.close();

    // It prints its address and a newline once it accepts clients.
    const std::optional<ReportingChild> daemon = startReporting(
        {"dbus-daemon", "--nofork", "--nopidfile", "--config-file=" + QFile::encodeName(config).toStdString(),
         "--print-address={fd}"},
        kStartTimeoutMs, error);
    // startReporting() has already set `error` and stopped the child, which leaves just the folder
    // to remove.
    if (!daemon) {
        QDir(folder).removeRecursively();
        return nullptr;
    }
    // Because of --nofork this pid is the daemon itself, the one to stop later. The private
    // constructor rules out make_unique.
    return std::unique_ptr<DBusDaemon>(new DBusDaemon(daemon->pid, QString::fromStdString(daemon->line), folder));
}

DBusDaemon::~DBusDaemon()
{
    // This waits for the exit, so the daemon is gone before its socket's folder is deleted.
    stopChild(m_pid);
    QDir(m_folder).removeRecursively();
}

}
