/*
 * Accepts loopback connections, buffers each socket's bytes until a whole request (headers plus
 * Content-Length body) has arrived, then records and answers it. Control runs from onNewConnection
 * to onReadyRead, which parses the request, appends it to the log, emits requestReceived and calls
 * respond. respond asks the test's handler first and falls back to the page table, keyed by path
 * without query; a response can be delayed or withheld. Pages, handler and log last across
 * connections, while each socket's buffer is dropped when that socket disconnects.
 */
#include "util/httpserver.h"

#include <QTcpSocket>
#include <QTimer>

HttpServer::HttpServer(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &HttpServer::onNewConnection);
}

HttpServer::~HttpServer() = default;

bool HttpServer::start()
{
    // Port 0 lets the system pick a free port; port() reports 0 until this has succeeded.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

quint16 HttpServer::port() const
{
    return m_server.serverPort();
}

QUrl HttpServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
}

void HttpServer::setPage(const QByteArray &path, const QByteArray &body, const QByteArray &contentType)
{
    HttpResponse r;
    r.body = body;
    r.contentType = contentType;
    m_pages.insert(path, r);
}

void HttpServer::setResponse(const QByteArray &path, const HttpResponse &response)
{
    m_pages.insert(path, response);
}

void HttpServer::setHandler(std::function<bool(const HttpRequest &, HttpResponse &)> handler)
{
    m_handler = std::move(handler);
}

QList<HttpRequest> HttpServer::requestsFor(const QByteArray &path) const
{
    QList<HttpRequest> out;
    for (const HttpRequest &r : m_requests) {
        // Compares without the query, so "/form?a=1" counts for "/form"; split always yields at
        // least one element, even for an empty path.
        if (r.path.split('?').first() == path)
            out.append(r);
    }
    return out;
}

void HttpServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // Parenting to the server ties a socket that never disconnects to the server's lifetime.
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // Removing the buffer before deleteLater keeps m_buffers from holding a key for a
            // deleted socket.
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void HttpServer::onReadyRead(QTcpSocket *socket)
{
    // operator[] creates an empty buffer on a socket's first read; bytes past one request stay
    // here for the next pass or readyRead.
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    // Loops so several requests arriving in one read are each parsed and answered in order.
    for (;;) {
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        // Lines are split on \n and trimmed below, which also drops each \r.
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        HttpRequest request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        // A missing or non-numeric Content-Length counts as 0, so the request ends at the blank
        // line.
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        // Example: headerEnd 40 and Content-Length 10 need 40 + 4 + 10 = 54 buffered bytes before
        // the request is taken.
        if (buffer.size() < headerEnd + 4 + length)
            return;
        request.body = buffer.mid(headerEnd + 4, length);
        buffer.remove(0, headerEnd + 4 + length);
        m_requests.append(request);
        emit requestReceived(request);
        respond(socket, request);
    }
}

void HttpServer::respond(QTcpSocket *socket, const HttpRequest &request)
{
    HttpResponse response;
    // A handler returning false leaves the page table and the 404 cases below to decide.
    bool handled = m_handler && m_handler(request, response);
    if (!handled) {
        const QByteArray path = request.path.split('?').first();
        if (m_pages.contains(path)) {
            response = m_pages.value(path);
        } else if (path == "/favicon.ico") {
            response.status = 404;
            response.body.clear();
        } else {
            response.status = 404;
            response.body = "<html><body>Not found</body></html>";
        }
    }
    // The request is already logged and signalled; the socket just stays open without an answer.
    if (response.neverAnswer)
        return;

    // Only 200 and 404 get their usual reason phrase; any other code is sent with the word
    // "Status".
    QByteArray reason = response.status == 200 ? "OK" : response.status == 404 ? "Not Found" : "Status";
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason + "\r\n";
    out += "Content-Type: " + response.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    out += "Cache-Control: no-store\r\n";
    for (const auto &h : response.headers)
        out += h.first + ": " + h.second + "\r\n";
    out += "\r\n";
    out += response.body;

    // The guard lets a delayed send skip a socket deleted after a disconnect; out is captured by
    // value so it outlives this call.
    QPointer<QTcpSocket> guard(socket);
    auto send = [guard, out] {
        if (guard)
            guard->write(out);
    };
    if (response.delayMs > 0)
        QTimer::singleShot(response.delayMs, this, send);
    else
        send();
}
