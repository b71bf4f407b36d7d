#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>

namespace tessera::test {

// An HTTP/1.1 server on 127.0.0.1 with a port of the system's choice, answering each request from
// a script keyed by method and path, and logging every request it reads. Unscripted requests are
// answered 404.
class LoopbackServer : public QObject {
public:
    struct Response {
        enum class Mode {
            normal,  // the status, headers and body at once
            slow,    // the same after `delay` milliseconds
            endless, // status 200 and a body that never ends
            dropped, // the connection is closed without an answer
            truncated, // the status and the full Content-Length, then half the body, and the
                       // connection is closed
            paced,     // the status and headers at once, then the body in `parts` pieces,
                       // `delay` milliseconds apart
        };
        int status = 200;
        QByteArray body;
        QMap<QByteArray, QByteArray> headers;
        Mode mode = Mode::normal;
        int delay = 0;
        int parts = 1;
    };

    struct Request {
        QByteArray method;
        QString path;
        QString query;
        QMap<QByteArray, QByteArray> headers; // names in lower case
    };

    LoopbackServer();
    ~LoopbackServer() override;

    void script(const QByteArray& method, const QString& path, const Response& response);
    // http://127.0.0.1:PORT/ followed by `folder`.
    QUrl url(const QString& folder = QStringLiteral("tessera/")) const;
    quint16 port() const { return m_server.serverPort(); }
    const QList<Request>& log() const { return m_log; }

private:
    void accept();
    void read(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const Request& request);

    QTcpServer m_server;
    QHash<QString, Response> m_script;
    QList<Request> m_log;
    QHash<QTcpSocket*, QByteArray> m_pending;
};

}
