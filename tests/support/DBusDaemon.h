#pragma once

#include <QString>

#include <memory>
#include <string>
#include <sys/types.h>

namespace tessera::test {

// A private message bus for tests: dbus-daemon on a socket in a temporary folder, with a policy
// that lets every client own any name and no services to start, ended with this object (or with
// the process that started it). Tests connect to it by address, never through the user's buses.
class DBusDaemon {
public:
    // Nothing when dbus-daemon cannot be started; `error` then says why.
    static std::unique_ptr<DBusDaemon> start(std::string* error = nullptr);
    ~DBusDaemon();

    DBusDaemon(const DBusDaemon&) = delete;
    DBusDaemon& operator=(const DBusDaemon&) = delete;

    // The bus address, for QDBusConnection::connectToBus.
    const QString& address() const { return m_address; }

private:
    DBusDaemon(pid_t pid, QString address, QString folder) : m_pid(pid), m_address(std::move(address)), m_folder(std::move(folder)) {}

    pid_t m_pid;
    QString m_address;
    QString m_folder;
};

}
