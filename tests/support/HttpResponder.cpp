/*
 * Answers HTTP requests from a table of prepared responses, driven by socket signals and so by the
 * event loop. Bytes gather per socket until a request's header block is complete; the request is
 * then counted, announced with requested() and looked up by path. serve() may come before or after
 * listen(), because the table is read only when a request arrives.
 */
#include "HttpResponder.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

HttpResponder::HttpResponder(QObject *parent) : QObject(parent), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        // One newConnection signal can stand for several waiting connections, so the queue is
        // emptied.
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                m_pending.remove(socket);
                socket->deleteLater();
            });
        }
    });
}

HttpResponder::~HttpResponder() = default;

bool HttpResponder::listen()
{
    return m_server->listen(QHostAddress::LocalHost, 0);
}

quint16 HttpResponder::port() const
{
    return m_server->serverPort();
}

QUrl HttpResponder::url(const QString &path) const
{
    // The path goes in last, so an escape such as %20 in it is not taken for a placeholder.
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
}

void HttpResponder::serve(const QString &path, const Response &response)
{
    m_responses.insert(path, response);
}

void HttpResponder::read(QTcpSocket *socket)
{
    QByteArray &request = m_pending[socket];
    request += socket->readAll();
    // A request may arrive in pieces: until the blank line is there, the bytes stay in m_pending
    // for the next readyRead.
    const qsizetype end = request.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const QList<QByteArray> line = request.left(request.indexOf("\r\n")).split(' ');
    const QString path = line.size() >= 2 ? QString::fromUtf8(line.at(1)) : QString();
    request.clear();
    m_requests[path] += 1;
    Q_EMIT requested(path);

    Response response;
    response.status = 404;
    response.body = "not found";
    response = m_responses.value(path, response);
    if (response.hang)
        return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\n";
    head += "Connection: close\r\nContent-Type: application/json\r\n";
    if (response.sendLength)
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    for (const auto &[name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    socket->write(head + "\r\n" + response.body);
    // Closes only once the queued bytes are written.
    socket->disconnectFromHost();
}
