#include "LoopbackServer.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace tessera::test {

namespace {

QString key(const QByteArray& method, const QString& path)
{
    return QString::fromLatin1(method) + u' ' + path;
}

QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

}

LoopbackServer::LoopbackServer()
{
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackServer::accept);
}

LoopbackServer::~LoopbackServer()
{
    // The connections go first, while the state their handlers use is still there.
    for (QTcpSocket* socket : m_server.findChildren<QTcpSocket*>()) {
        socket->disconnect(this);
        delete socket;
    }
}

void LoopbackServer::script(const QByteArray& method, const QString& path, const Response& response)
{
    m_script.insert(key(method, path), response);
}

QUrl LoopbackServer::url(const QString& folder) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port()) + folder);
}

void LoopbackServer::accept()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_pending.remove(socket);
            socket->deleteLater();
        });
    }
}

void LoopbackServer::read(QTcpSocket* socket)
{
    QByteArray& buffer = m_pending[socket];
    buffer += socket->readAll();
    for (;;) {
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        buffer.remove(0, end + 4);
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        Request request;
        request.method = first.value(0);
        const QUrl target(QString::fromLatin1(first.value(1)));
        request.path = target.path();
        request.query = target.query();
        for (qsizetype index = 1; index < lines.size(); ++index) {
            const qsizetype colon = lines[index].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[index].left(colon).trimmed().toLower(), lines[index].mid(colon + 1).trimmed());
        }
        m_log.append(request);
        answer(socket, request);
    }
}

void LoopbackServer::answer(QTcpSocket* socket, const Request& request)
{
    Response response = m_script.value(key(request.method, request.path), Response{404, {}, {}, Response::Mode::normal, 0});
    QPointer<QTcpSocket> guarded(socket);
    if (response.mode == Response::Mode::dropped) {
        socket->abort();
        return;
    }
    if (response.mode == Response::Mode::endless) {
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n");
        auto* timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket, [socket] {
            if (socket->bytesToWrite() < (1 << 20))
                socket->write(QByteArray(16384, 'x'));
        });
        timer->start(1);
        return;
    }
    auto send = [guarded, response, head = request.method == "HEAD"] {
        if (!guarded)
            return;
        QByteArray message = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason(response.status) + "\r\n";
        message += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        for (auto header = response.headers.cbegin(); header != response.headers.cend(); ++header)
            message += header.key() + ": " + header.value() + "\r\n";
        message += "\r\n";
        if (!head)
            message += response.body;
        guarded->write(message);
    };
    if (response.mode == Response::Mode::slow)
        QTimer::singleShot(response.delay, socket, send);
    else
        send();
}

}
