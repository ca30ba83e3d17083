// A small HTTP/1.1 server on 127.0.0.1 for tests and benchmarks: serves
// registered pages and records every request, so a test can check exactly
// what a submitted form sent.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QUrl>

#include <functional>

class QTcpSocket;

struct HttpRequest
{
    QByteArray method;
    QByteArray path;   // path with query, as sent
    QHash<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;
};

struct HttpResponse
{
    int status = 200;
    QByteArray contentType = "text/html; charset=utf-8";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    int delayMs = 0;      // answer after this delay
    bool neverAnswer = false; // keep the connection open without answering
};

class HttpServer : public QObject
{
    Q_OBJECT
public:
    explicit HttpServer(QObject *parent = nullptr);
    ~HttpServer() override;

    bool start(); // listens on 127.0.0.1, any free port
    quint16 port() const;
    QUrl url(const QString &path = QStringLiteral("/")) const;

    // Static answers by path (without query).
    void setPage(const QByteArray &path, const QByteArray &body,
                 const QByteArray &contentType = "text/html; charset=utf-8");
    void setResponse(const QByteArray &path, const HttpResponse &response);
    // A handler gets every request first; returning true means it filled the response.
    void setHandler(std::function<bool(const HttpRequest &, HttpResponse &)> handler);

    QList<HttpRequest> requests() const { return m_requests; }
    // Requests whose path (without query) equals `path`.
    QList<HttpRequest> requestsFor(const QByteArray &path) const;
    void clearRequests() { m_requests.clear(); }

signals:
    void requestReceived(const HttpRequest &request);

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void respond(QTcpSocket *socket, const HttpRequest &request);

    QTcpServer m_server;
    QHash<QByteArray, HttpResponse> m_pages;
    std::function<bool(const HttpRequest &, HttpResponse &)> m_handler;
    QList<HttpRequest> m_requests;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};
