// The feed check: fetch, then read, then one report, for the command line,
// the RSS feeds dialog and the ping (which wants the feed's hub and title).
#pragma once

#include "submit/feed/feedfetcher.h"
#include "submit/feed/feedparser.h"

#include <QJsonObject>
#include <QObject>

#include <chrono>

struct FeedCheckResult
{
    QString url;
    FetchResult fetch;
    FeedDocument document; // empty unless fetch.fetched

    // Usable: fetched and without errors.
    bool ok() const { return fetch.fetched && !document.hasErrors(); }
    // Every problem, the fetch's failure first.
    QList<FeedProblem> problems() const;
};

// The check's JSON: url, final_url, ok, format, title, link, description,
// items, newest, hub, self, alternates, problems.
QJsonObject feedCheckJson(const FeedCheckResult &result);

// The lines the dialog shows: the feed's particulars, then one per problem.
QString feedCheckSummary(const FeedCheckResult &result);

class FeedCheck : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds DefaultTimeout{15000};

    explicit FeedCheck(QNetworkAccessManager *network = nullptr, QObject *parent = nullptr);

    void check(const QUrl &url, std::chrono::milliseconds timeout = DefaultTimeout);
    void abort() { m_fetcher.abort(); }
    bool isRunning() const { return m_fetcher.isRunning(); }

signals:
    void finished(const FeedCheckResult &result);

private:
    FeedFetcher m_fetcher;
    QString m_url;
};

// An address as the user typed it ("example.org/feed" gets "http://"); an
// invalid QUrl when it is not an http or https address.
QUrl feedUrlFromUserInput(const QString &text);
