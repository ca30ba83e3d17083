/*
 * Answers requests for the program's own scheme: pages come from the page callback, and links
 * carrying the key run the command callback. The key is made once per handler from the system
 * random generator. commandUrl() adds it to every command address it builds, so only links made
 * through this handler reach the command callback.
 */
#include "browser/appschemehandler.h"

#include "core/appinfo.h"

#include <QBuffer>
#include <QMetaObject>
#include <QRandomGenerator>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>

AppSchemeHandler::AppSchemeHandler(PageSource pages, CommandRunner commands, QObject *parent)
    : QWebEngineUrlSchemeHandler(parent)
    , m_pages(std::move(pages))
    , m_commands(std::move(commands))
{
    QByteArray bytes(16, Qt::Uninitialized);
    // The 16 bytes are filled as four 32-bit words and then written out as 32 hex characters.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    m_key = QString::fromLatin1(bytes.toHex());
}

AppSchemeHandler::~AppSchemeHandler()
{
    // The profile may already be destroyed; the guarded pointer is then null and nothing is
    // removed.
    if (m_profile)
        m_profile->removeUrlSchemeHandler(this);
}

void AppSchemeHandler::install(QWebEngineProfile *profile)
{
    const QByteArray scheme = appinfo::AppScheme.toLatin1();
    // A handler of an earlier window may still be known to the profile.
    profile->removeUrlScheme(scheme);
    profile->installUrlSchemeHandler(scheme, this);
    m_profile = profile;
}

QUrl AppSchemeHandler::commandUrl(const QString &path, QUrlQuery query) const
{
    query.addQueryItem(QStringLiteral("key"), m_key);
    QUrl url;
    url.setScheme(appinfo::AppScheme);
    url.setPath(path);
    url.setQuery(query);
    return url;
}

void AppSchemeHandler::requestStarted(QWebEngineUrlRequestJob *job)
{
    const QUrl url = job->requestUrl();
    const QString path = url.path();
    // Only GET requests are answered; any other method is refused before the key is looked at.
    if (job->requestMethod() != "GET") {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    const QUrlQuery query(url);
    if (query.hasQueryItem(QStringLiteral("key"))) {
        // A key that is present but wrong is refused outright rather than served as a page.
        if (query.queryItemValue(QStringLiteral("key")) != m_key) {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        // The command runs after this request has been answered: it may
        // open tabs and windows.
        job->redirect(QUrl(appinfo::StartPageUrl));
        // Path and query are captured by value, so they remain valid after the job is finished.
        QMetaObject::invokeMethod(this, [this, path, query] { m_commands(path, query); }, Qt::QueuedConnection);
        return;
    }
    const QByteArray html = m_pages(path);
    if (html.isEmpty()) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // The buffer is a child of the job, so it is freed together with the job.
    auto *buffer = new QBuffer(job);
    buffer->setData(html);
    buffer->open(QIODevice::ReadOnly);
    job->reply("text/html;charset=utf-8", buffer);
}
