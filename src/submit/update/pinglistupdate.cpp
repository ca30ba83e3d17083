/*
 * Downloads a published list and, when its version line is higher than the local file's, writes it
 * over the local file by the sitelistupdate rules. start() sends the request, readyRead collects
 * the body under a byte cap, and onFinished checks status and versions. Every path ends in end(),
 * which stops the deadline, detaches and releases the reply, clears the body and emits finished().
 * A non-null m_reply marks a run in progress, and end() clears it first, so a run can only end
 * once.
 */
#include "submit/update/pinglistupdate.h"

#include "submit/update/sitelistupdate.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

PingListUpdate::PingListUpdate(QObject *parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this))
{
    m_deadline.setSingleShot(true);
    // The deadline fires only while a run is going on; end() then aborts the unfinished reply and
    // reports Failed.
    connect(&m_deadline, &QTimer::timeout, this, [this] { end(Outcome::Failed, QStringLiteral("no answer in time")); });
}

PingListUpdate::~PingListUpdate()
{
    // Disconnecting before abort keeps the reply's finished signal from reaching onFinished on an
    // object being destroyed, so no finished() is emitted from here.
    if (m_reply) {
        disconnect(m_reply, nullptr, this, nullptr);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void PingListUpdate::start(const QUrl &url, const QString &localPath)
{
    // A second start during a run is dropped and gets no finished() of its own.
    if (isRunning())
        return;
    m_localPath = localPath;
    m_body.clear();
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(10);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, [this] {
        // Reading at most one byte past the cap is enough to detect an oversized list without
        // buffering it: with 1,048,000 bytes held, at most 577 more are read.
        m_body += m_reply->read(sitelistupdate::MaxListBytes + 1 - m_body.size());
        if (m_body.size() > sitelistupdate::MaxListBytes)
            end(Outcome::Failed, QStringLiteral("the published list is larger than 1 MiB"));
    });
    connect(m_reply, &QNetworkReply::finished, this, &PingListUpdate::onFinished);
    m_deadline.start(m_wait);
}

void PingListUpdate::onFinished()
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    // Bytes still unread after the last readyRead are collected before the checks.
    m_body += reply->read(sitelistupdate::MaxListBytes + 1 - m_body.size());
    // Without an HTTP status attribute, toInt gives 0, which falls outside 200..299 and so counts
    // as failed.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300) {
        end(Outcome::Failed, reply->errorString());
        return;
    }
    if (m_body.size() > sitelistupdate::MaxListBytes) {
        end(Outcome::Failed, QStringLiteral("the published list is larger than 1 MiB"));
        return;
    }
    const QByteArray published = m_body;
    QFile local(m_localPath);
    // A missing local list takes any published list with a version line;
    // an unreadable one is left alone.
    QByteArray localText;
    if (local.exists()) {
        if (!local.open(QIODevice::ReadOnly)) {
            end(Outcome::Failed, QStringLiteral("%1 cannot be read").arg(m_localPath));
            return;
        }
        localText = local.readAll();
    } else {
        // "0" parses as version 0, so a published version line of 5 gives Newer, while a published
        // 0 or a negative version gives UpToDate.
        localText = "0";
    }
    switch (sitelistupdate::compareLists(localText, published)) {
    case sitelistupdate::Verdict::Failed:
        end(Outcome::Failed, QStringLiteral("a list has no version line"));
        return;
    case sitelistupdate::Verdict::UpToDate:
        end(Outcome::UpToDate, {});
        return;
    case sitelistupdate::Verdict::Newer:
        break;
    }
    QString error;
    // replaceSiteList keeps the old file as .bak before writing the new one, and fills `error` on
    // failure.
    if (!sitelistupdate::replaceSiteList(m_localPath, published, &error))
        end(Outcome::Failed, error);
    else
        end(Outcome::Replaced, {});
}

void PingListUpdate::end(Outcome outcome, const QString &detail)
{
    m_deadline.stop();
    if (QNetworkReply *reply = m_reply) {
        m_reply = nullptr;
        disconnect(reply, nullptr, this, nullptr);
        if (!reply->isFinished())
            reply->abort();
        reply->deleteLater();
    }
    m_body.clear();
    emit finished(outcome, detail);
}
