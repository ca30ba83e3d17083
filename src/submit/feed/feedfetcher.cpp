/*
 * Fetches one URL at a time with a QNetworkAccessManager and reports the outcome through one
 * finished(FetchResult) signal. fetch() ends any running request, then starts the reply and a
 * single-shot deadline. onReadyRead gathers the body up to MaxBytes, and onFinished records the
 * status, headers and errors. Every ending, whether a normal finish, the deadline, the size limit
 * or an abort, goes through done(), which stops the timer, detaches and disposes of the reply, and
 * then emits. A non-null m_reply means a fetch is running.
 */
#include "submit/feed/feedfetcher.h"

#include "core/appinfo.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

FeedFetcher::FeedFetcher(QNetworkAccessManager *network, QObject *parent)
    : QObject(parent), m_network(network ? network : new QNetworkAccessManager(this))
{
    m_deadline.setSingleShot(true);
    // The deadline covers the whole fetch, so a server that sends bytes slowly still times out.
    // The reply is then torn down as a timeout.
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        stop(QStringLiteral("No complete answer within %1").arg(secondsText(m_limit)), true);
    });
}

FeedFetcher::~FeedFetcher()
{
    if (m_reply) {
        // Disconnecting first keeps the abort from reaching onFinished on an object being
        // destroyed, so no finished() is emitted from here.
        disconnect(m_reply, nullptr, this, nullptr);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void FeedFetcher::fetch(const QUrl &url, std::chrono::milliseconds deadline)
{
    // A running fetch is ended first, so its listener gets finished() with "Cancelled" before the
    // new fetch starts.
    abort();
    m_result = FetchResult{};
    m_result.url = url;
    m_limit = deadline;

    QNetworkRequest request(url);
    // Redirects are followed, except those from HTTPS to HTTP.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(MaxRedirects);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("%1 (feed check)").arg(appinfo::ProductTitle));
    request.setRawHeader("Accept",
                         "application/rss+xml, application/atom+xml, application/rdf+xml, "
                         "application/xml;q=0.9, text/xml;q=0.9, */*;q=0.5");
    // No Accept-Encoding of our own: Qt then asks for gzip and unpacks it.
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &FeedFetcher::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &FeedFetcher::onFinished);
    m_deadline.start(deadline);
}

void FeedFetcher::abort()
{
    if (m_reply)
        stop(QStringLiteral("Cancelled"), false);
}

void FeedFetcher::onReadyRead()
{
    if (!m_reply)
        return;
    // Reads at most one byte beyond MaxBytes. That is enough to learn the answer is too large
    // without buffering more of it.
    m_result.body += m_reply->read(MaxBytes + 1 - m_result.body.size());
    if (m_result.body.size() > MaxBytes) {
        m_result.body.truncate(MaxBytes);
        stop(QStringLiteral("The answer is larger than 5 MiB; reading stopped there"), false);
    }
}

void FeedFetcher::onFinished()
{
    if (!m_reply)
        return;
    // Drains bytes still buffered when the reply finishes. That read may hit the size limit and
    // end the fetch, which the check below catches.
    onReadyRead();
    if (!m_reply)
        return; // too large: already reported
    QNetworkReply *reply = m_reply;
    m_result.finalUrl = reply->url();
    m_result.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    m_result.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    // An HTTP error status is reported ahead of any network error the reply also carries.
    if (m_result.httpStatus >= 400) {
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        m_result.error = reason.isEmpty() ? QStringLiteral("HTTP status %1").arg(m_result.httpStatus)
                                          : QStringLiteral("HTTP status %1 (%2)").arg(m_result.httpStatus).arg(reason);
    } else if (reply->error() == QNetworkReply::TooManyRedirectsError) {
        m_result.error = QStringLiteral("More than %1 redirects").arg(MaxRedirects);
        m_result.finalUrl.clear();
    } else if (reply->error() != QNetworkReply::NoError) {
        m_result.error = QStringLiteral("Not reachable: %1").arg(reply->errorString());
        // finalUrl is kept only when a server answered with a status.
        if (m_result.httpStatus == 0)
            m_result.finalUrl.clear();
    } else {
        m_result.fetched = true;
    }
    done();
}

void FeedFetcher::stop(const QString &error, bool timedOut)
{
    // When headers have arrived, the URL, status and type are kept, so a timeout or an oversized
    // answer still shows what the server sent.
    if (m_reply && m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
        m_result.finalUrl = m_reply->url();
        m_result.httpStatus = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        m_result.contentType = m_reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    }
    m_result.error = error;
    m_result.timedOut = timedOut;
    m_result.fetched = false;
    done();
}

void FeedFetcher::done()
{
    m_deadline.stop();
    if (QNetworkReply *reply = m_reply) {
        // The reply is cleared and disconnected before the abort, because aborting an unfinished
        // reply emits finished. onFinished also returns early once m_reply is null.
        m_reply = nullptr;
        disconnect(reply, nullptr, this, nullptr);
        if (!reply->isFinished())
            reply->abort();
        reply->deleteLater();
    }
    // A copy is emitted, so a slot that calls fetch() again and resets m_result does not change
    // the result it is reading.
    const FetchResult result = m_result;
    emit finished(result);
}

QString secondsText(std::chrono::milliseconds ms)
{
    // 15000 ms gives "15 s", and 1500 ms gives "1.5 s", with up to six significant digits.
    if (ms.count() % 1000 == 0)
        return QStringLiteral("%1 s").arg(ms.count() / 1000);
    return QStringLiteral("%1 s").arg(double(ms.count()) / 1000.0, 0, 'g', 6);
}
