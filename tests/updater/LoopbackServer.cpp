/*
 * A small HTTP server for tests that gives scripted answers on the loopback interface. accept ties
 * each connection to read, which collects bytes until a request head is complete, logs the request
 * and passes it to answer. answer looks up the response by method and path and sends it in the
 * response's mode: whole, late, in pieces, cut short, without end, or not at all. Everything runs
 * on the event loop, so a test has to keep that loop turning to get an answer.
 */
#include "LoopbackServer.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace tessera::test {

namespace {

// The query is not part of the key, so a scripted "GET /a" also answers a request for /a?x=1.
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
    // Port 0 lets the system pick a free port, so servers running side by side do not collide;
    // url() asks for the port that was chosen.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackServer::accept);
}

LoopbackServer::~LoopbackServer()
{
    // The connections go first, while the state their handlers use is still there.
    for (QTcpSocket* socket : m_server.findChildren<QTcpSocket*>()) {
        // Deleting an open socket can emit disconnected, whose handler would change m_pending and
        // call deleteLater on an object already being destroyed.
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
    // The template already ends in a slash, so folder is given without a leading one.
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port()) + folder);
}

void LoopbackServer::accept()
{
    // One newConnection signal can stand for several waiting connections, so the queue is emptied
    // here.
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
    // A head may arrive in parts, and one read may hold several. An incomplete rest stays in the
    // buffer until more data comes.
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
    Response unscripted;
    unscripted.status = 404;
    Response response = m_script.value(key(request.method, request.path), unscripted);
    QPointer<QTcpSocket> guarded(socket);
    if (response.mode == Response::Mode::dropped) {
        socket->abort();
        return;
    }
    if (response.mode == Response::Mode::endless) {
        // Without a Content-Length the client cannot know the size beforehand and has to read
        // until the connection closes.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n");
        auto* timer = new QTimer(socket);
        // Fast enough that a download passes the image limit within a second or two.
        connect(timer, &QTimer::timeout, socket, [socket, chunk = QByteArray(1 << 18, 'x')] {
            // Refilling stops at 4 MiB of unsent data, so a slow reader does not make the queue
            // grow without bound.
            while (socket->bytesToWrite() < (4 << 20))
                socket->write(chunk);
        });
        timer->start(1);
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason(response.status) + "\r\n";
    // The length is that of the full body even for HEAD, which sends none, and for a truncated
    // answer, where the client can tell that half is missing.
    head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    for (auto header = response.headers.cbegin(); header != response.headers.cend(); ++header)
        head += header.key() + ": " + header.value() + "\r\n";
    head += "\r\n";
    const QByteArray body = request.method == "HEAD" ? QByteArray() : response.body;
    switch (response.mode) {
    case Response::Mode::truncated:
        socket->write(head + body.left(body.size() / 2));
        socket->disconnectFromHost();
        return;
    case Response::Mode::paced: {
        socket->write(head);
        const int parts = std::max(response.parts, 1);
        // Rounding up makes the pieces cover the body: 10 bytes in 4 parts give pieces of 3, 3, 3
        // and 1. The lower bound of one part avoids a division by zero.
        const qsizetype piece = (body.size() + parts - 1) / parts;
        for (int part = 0; part < parts; ++part) {
            QTimer::singleShot(response.delay * (part + 1), socket, [guarded, chunk = body.mid(part * piece, piece)] {
                if (guarded)
                    guarded->write(chunk);
            });
        }
        return;
    }
    case Response::Mode::slow:
        QTimer::singleShot(response.delay, socket, [guarded, message = head + body] {
            if (guarded)
                guarded->write(message);
        });
        return;
    default:
        // Two writes, so that a large body is handed over without a copy.
        socket->write(head);
        if (!body.isEmpty())
            socket->write(body);
    }
}

}
