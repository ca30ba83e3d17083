/*
 * Turns one fetch into one feed report. FeedCheck::check records the address text and starts its
 * FeedFetcher; when the fetcher finishes, the lambda wraps the fetch in a FeedCheckResult, parses
 * the body only if the fetch succeeded, drops the body and emits the result. feedCheckJson and
 * feedCheckSummary render that result as JSON or as text lines; both take the problem list from
 * problems(), which puts a fetch failure ahead of the parser's problems. feedUrlFromUserInput
 * turns typed text into an http or https address.
 */
#include "submit/feed/feedcheck.h"

#include "submit/feed/feeddate.h"

#include <QJsonArray>

namespace {

// A null string becomes JSON null, while an empty but non-null string stays "", so the JSON tells
// "not present" from "present but empty".
QJsonValue textOrNull(const QString &text)
{
    return text.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

} // namespace

QList<FeedProblem> FeedCheckResult::problems() const
{
    QList<FeedProblem> all;
    // A failed fetch becomes one error entry carrying the fetch's own error text.
    if (!fetch.fetched)
        all.append({FeedProblem::Error, fetch.error});
    all += document.problems;
    return all;
}

QJsonObject feedCheckJson(const FeedCheckResult &r)
{
    const FeedDocument &d = r.document;
    QJsonArray alternates;
    for (const QString &a : d.alternates)
        alternates.append(a);
    QJsonArray problems;
    for (const FeedProblem &p : r.problems()) {
        problems.append(QJsonObject{
            {QStringLiteral("severity"), p.severity == FeedProblem::Error ? QStringLiteral("error") : QStringLiteral("warning")},
            {QStringLiteral("text"), p.text},
        });
    }
    // final_url and newest are null rather than empty when there is no final address or no valid
    // date.
    return QJsonObject{
        {QStringLiteral("url"), r.url},
        {QStringLiteral("final_url"), r.fetch.finalUrl.isEmpty() ? QJsonValue(QJsonValue::Null)
                                                                 : QJsonValue(r.fetch.finalUrl.toString())},
        {QStringLiteral("ok"), r.ok()},
        {QStringLiteral("format"), textOrNull(d.format)},
        {QStringLiteral("title"), textOrNull(d.title)},
        {QStringLiteral("link"), textOrNull(d.link)},
        {QStringLiteral("description"), textOrNull(d.description)},
        {QStringLiteral("items"), d.items},
        {QStringLiteral("newest"), d.newest.isValid() ? QJsonValue(isoUtc(d.newest)) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("hub"), textOrNull(d.hub)},
        {QStringLiteral("self"), textOrNull(d.self)},
        {QStringLiteral("alternates"), alternates},
        {QStringLiteral("problems"), problems},
    };
}

QString feedCheckSummary(const FeedCheckResult &r)
{
    QStringList lines;
    const FeedDocument &d = r.document;
    // Without a recognised format only the problem lines are written.
    if (r.fetch.fetched && !d.format.isEmpty()) {
        lines << QStringLiteral("%1 feed \"%2\", %3 item(s)").arg(d.format, d.title).arg(d.items);
        if (!d.link.isEmpty())
            lines << QStringLiteral("Site: %1").arg(d.link);
        if (d.newest.isValid())
            lines << QStringLiteral("Newest item: %1").arg(isoUtc(d.newest));
        if (!d.hub.isEmpty())
            lines << QStringLiteral("WebSub hub: %1").arg(d.hub);
    }
    const QList<FeedProblem> problems = r.problems();
    for (const FeedProblem &p : problems)
        lines << (p.severity == FeedProblem::Error ? QStringLiteral("Error: ") : QStringLiteral("Warning: ")) + p.text;
    // A result with warnings is still ok(), but then this line is left out.
    if (r.ok() && problems.isEmpty())
        lines << QStringLiteral("No problems found.");
    return lines.join(QLatin1Char('\n'));
}

FeedCheck::FeedCheck(QNetworkAccessManager *network, QObject *parent)
    : QObject(parent), m_fetcher(network)
{
    connect(&m_fetcher, &FeedFetcher::finished, this, [this](const FetchResult &fetch) {
        FeedCheckResult result;
        result.url = m_url;
        result.fetch = fetch;
        // On a failed fetch the document stays default-constructed, which ok() and the JSON then
        // report as empty.
        if (fetch.fetched)
            result.document = parseFeed(fetch.body, fetch.finalUrl, fetch.contentType);
        // The body is not needed past this point; a 5 MiB copy need not travel.
        result.fetch.body.clear();
        emit finished(result);
    });
}

void FeedCheck::check(const QUrl &url, std::chrono::milliseconds timeout)
{
    // Stored before the fetch so the finished lambda can label the result; a second check() call
    // replaces it.
    m_url = url.toString();
    m_fetcher.fetch(url, timeout);
}

QUrl feedUrlFromUserInput(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    QUrl url(trimmed, QUrl::StrictMode);
    if (url.scheme().isEmpty())
        url = QUrl(QStringLiteral("http://") + trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return {};
    return url;
}
