// A server on 127.0.0.1 that answers every request with a status line,
// headers announcing `totalBytes` and then one byte every `intervalMs`: for
// deadlines that must hold however slowly the bytes come.
#pragma once

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

// Keeps no request log and ignores what is asked; every connection gets the same slow answer.
class TrickleServer : public QObject
{
public:
    TrickleServer(int totalBytes, int intervalMs, QObject *parent = nullptr)
        : QObject(parent), m_total(totalBytes), m_interval(intervalMs)
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                // Sockets are not deleted on disconnect here; they stay children of the server
                // until it is destroyed.
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
            }
        });
    }

    bool start() { return m_server.listen(QHostAddress::LocalHost, 0); }
    QUrl url(const QString &path = QStringLiteral("/")) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }

private:
    void answer(QTcpSocket *socket)
    {
        socket->readAll();
        // Only the first readyRead on a connection answers; later bytes are read and discarded.
        if (socket->property("answered").toBool())
            return;
        socket->setProperty("answered", true);
        // The body starts at once with "<" and the timer adds one space per tick; with totalBytes
        // 100 and intervalMs 50, the announced body needs about 99 × 50 ms ≈ 5 s.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/rss+xml\r\nContent-Length: "
                      + QByteArray::number(m_total) + "\r\n\r\n<");
        // Parented to the socket, the timer is destroyed with it; the guard and state check cover
        // ticks after a disconnect.
        auto *timer = new QTimer(socket);
        QPointer<QTcpSocket> guard(socket);
        connect(timer, &QTimer::timeout, socket, [guard] {
            if (guard && guard->state() == QAbstractSocket::ConnectedState)
                guard->write(" ");
        });
        timer->start(m_interval);
    }

    QTcpServer m_server;
    int m_total;
    int m_interval;
};
