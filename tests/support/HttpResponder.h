#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

class QTcpServer;
class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1 for tests that fetch something (the update feed):
// each path answers with the response set for it, 404 otherwise, and closes the connection.
class HttpResponder : public QObject {
    Q_OBJECT
public:
    struct Response {
        int status = 200;
        QByteArray body;
        // Extra header lines, such as Location for a redirect.
        QList<QPair<QByteArray, QByteArray>> headers;
        // Without Content-Length the body ends when the connection closes.
        bool sendLength = true;
        // Never answers: the request stays open until the client gives up.
        bool hang = false;
    };

    explicit HttpResponder(QObject *parent = nullptr);
    ~HttpResponder() override;

    // Listens on a free port of 127.0.0.1; false when it cannot.
    bool listen();
    quint16 port() const;
    // http://127.0.0.1:<port><path>
    QUrl url(const QString &path) const;

    void serve(const QString &path, const Response &response);
    // Requests for the path so far.
    int requests(const QString &path) const { return m_requests.value(path); }

Q_SIGNALS:
    void requested(const QString &path);

private:
    void read(QTcpSocket *socket);

    QTcpServer *m_server;
    QHash<QString, Response> m_responses;
    QHash<QString, int> m_requests;
    QHash<QTcpSocket *, QByteArray> m_pending;
};
