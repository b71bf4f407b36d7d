/*
 * Puts a scripted peer on a message bus. serve() claims a name and routes a path with everything
 * below it to handleMessage(), which records the call and replies with what the test's answer
 * returns. Signals leave over the same connection as the replies.
 */
#include "BusPeer.h"

#include <QDBusConnectionInterface>

namespace tessera::test {

BusPeer::BusPeer(const QString& address, const QString& name)
    : m_name(name)
    , m_connection(QDBusConnection::connectToBus(address, name))
{
    if (m_connection.isConnected())
        m_uniqueName = m_connection.baseService();
}

BusPeer::~BusPeer()
{
    // The objects go while the connection is still registered under m_name; the tree mode matches
    // the SubPath registration.
    for (const QString& path : m_paths)
        m_connection.unregisterObject(path, QDBusConnection::UnregisterTree);
    QDBusConnection::disconnectFromBus(m_name);
}

bool BusPeer::serve(const QString& service, const QString& path)
{
    if (!m_connection.registerService(service))
        return false;
    // A second service name on a known path shares its registration, since Qt refuses to register
    // an occupied path again.
    if (m_paths.contains(path))
        return true;
    if (!m_connection.registerVirtualObject(path, this, QDBusConnection::SubPath))
        return false;
    m_paths.append(path);
    return true;
}

void BusPeer::emitSignal(const QString& path, const QString& interface, const QString& name, const QVariantList& arguments)
{
    QDBusMessage message = QDBusMessage::createSignal(path, interface, name);
    message.setArguments(arguments);
    m_connection.send(message);
}

bool BusPeer::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    // Recorded first, so an answer that looks at calls() already finds this one.
    m_calls.append(message);
    QDBusMessage reply = message.createReply(m_answer ? m_answer(message) : QVariantList());
    connection.send(reply);
    return true;
}

QString BusPeer::introspect(const QString&) const
{
    return {};
}

}
