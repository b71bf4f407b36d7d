#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QList>
#include <QString>
#include <QVariantList>

#include <functional>

namespace tessera::test {

// Stands in for a service on a private bus (the file manager, logind, a screensaver): it owns
// the names it is given, answers every call on its objects as the test says and keeps the calls.
class BusPeer final : public QDBusVirtualObject {
public:
    // The reply's arguments for a call; an empty answer replies with none. Unset, calls are
    // answered with no arguments.
    using Answer = std::function<QVariantList(const QDBusMessage& call)>;

    // Its own connection to the bus at `address`, named `name` within the test program.
    BusPeer(const QString& address, const QString& name);
    ~BusPeer() override;

    bool connected() const { return m_connection.isConnected(); }
    const QString& uniqueName() const { return m_uniqueName; }

    // Owns `service` and answers calls on `path` and below; false when the bus refuses.
    bool serve(const QString& service, const QString& path);

    void setAnswer(Answer answer) { m_answer = std::move(answer); }

    // Sends a signal from this peer.
    void emitSignal(const QString& path, const QString& interface, const QString& name, const QVariantList& arguments = {});

    const QList<QDBusMessage>& calls() const { return m_calls; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;
    QString introspect(const QString& path) const override;

private:
    QString m_name;
    QDBusConnection m_connection;
    QString m_uniqueName;
    Answer m_answer;
    QList<QDBusMessage> m_calls;
    QStringList m_paths;
};

}
