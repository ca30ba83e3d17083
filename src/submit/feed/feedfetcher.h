// Fetches a feed with Qt Network: redirects followed up to ten, one deadline
// for the whole fetch however slowly the bytes come, at most 5 MiB read,
// gzip accepted. Knows nothing of feeds; the check reads what it brings.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <chrono>

class QNetworkAccessManager;
#include <QNetworkReply>

struct FetchResult
{
    QUrl url;
    QUrl finalUrl;     // after redirects; empty when no server answered
    bool fetched = false; // a whole document with a status below 400 came
    bool timedOut = false;
    int httpStatus = 0;
    QByteArray contentType;
    QByteArray body;
    QString error;     // why not fetched
};

class FeedFetcher : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 MaxBytes = 5 * 1024 * 1024;
    static constexpr int MaxRedirects = 10;

    // `network` is used, not owned; with nullptr the fetcher makes its own.
    explicit FeedFetcher(QNetworkAccessManager *network = nullptr, QObject *parent = nullptr);
    ~FeedFetcher() override;

    // Starts a fetch; finished() follows exactly once (also after abort()).
    void fetch(const QUrl &url, std::chrono::milliseconds deadline);
    void abort();
    bool isRunning() const { return m_reply != nullptr; }

signals:
    void finished(const FetchResult &result);

private:
    void onReadyRead();
    void onFinished();
    void stop(const QString &error, bool timedOut);
    void done();

    QNetworkAccessManager *m_network;
    QPointer<QNetworkReply> m_reply;
    QTimer m_deadline;
    FetchResult m_result;
    std::chrono::milliseconds m_limit{0};
};

// "15 s", "1.5 s": a deadline as messages show it.
QString secondsText(std::chrono::milliseconds ms);
