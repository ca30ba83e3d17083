/*
 * Pings a list of update services for one feed target and can also notify a hub, running a limited
 * number of HTTP requests at a time. start() checks each address against the ping history and
 * queues the rest, then pump() launches jobs up to the limit. Each job posts an XML-RPC call, or a
 * hub publish form for index -1, and ends in conclude() through its reply, an oversize answer or
 * its timer. conclude() records the outcome in the history, settles the result and pumps again, so
 * finished() follows the last settled service. cancel() settles everything still open as cancelled
 * without writing history.
 */
#include "submit/ping/pingengine.h"

#include "core/appinfo.h"
#include "submit/feed/feedfetcher.h"
#include "submit/ping/xmlrpc.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

// One service's request in flight; index -1 is the hub. The engine's handlers hold raw pointers to
// it, so a concluded job is moved to m_retired rather than freed, and lives until the next
// start().
struct PingEngine::Job
{
    int index = 0;
    QString method;
    QPointer<QNetworkReply> reply;
    QByteArray body;
    QTimer timer;
    bool tooLarge = false;
};

// conclude() stores these strings in the history, and recentlyPinged() compares against "ok" and
// "refused", so the two must stay in step. A value outside the enum gives an empty string.
QString pingStateName(PingState state)
{
    switch (state) {
    case PingState::Waiting: return QStringLiteral("waiting");
    case PingState::Running: return QStringLiteral("running");
    case PingState::Ok: return QStringLiteral("ok");
    case PingState::Refused: return QStringLiteral("refused");
    case PingState::Error: return QStringLiteral("error");
    case PingState::Timeout: return QStringLiteral("timeout");
    case PingState::Skipped: return QStringLiteral("skipped");
    case PingState::Cancelled: return QStringLiteral("cancelled");
    }
    return {};
}

// Without a network manager the engine makes its own, owned as a Qt child of the engine.
PingEngine::PingEngine(PingHistory *history, PingClock clock, QNetworkAccessManager *network, QObject *parent)
    : QObject(parent)
    , m_history(history)
    , m_clock(std::move(clock))
    , m_network(network ? network : new QNetworkAccessManager(this))
{
}

// Handlers are disconnected before abort(), since abort() emits finished and would otherwise run
// onReplyFinished on an engine being destroyed.
PingEngine::~PingEngine()
{
    for (const auto &job : m_active) {
        if (job->reply) {
            disconnect(job->reply, nullptr, this, nullptr);
            job->reply->abort();
            job->reply->deleteLater();
        }
    }
}

// Only a recorded "ok" or "refused" younger than QuietPeriod makes a service recent; any other
// result allows an immediate retry. On true, `when` receives the last time in UTC and its result,
// so it must point to a string.
bool PingEngine::recentlyPinged(const QString &service, QString *when) const
{
    const std::optional<PingHistoryEntry> last = m_history->lastPing(service);
    if (!last || !last->at.isValid())
        return false;
    if (last->result != QLatin1String("ok") && last->result != QLatin1String("refused"))
        return false; // a failure may be tried again at once
    const qint64 age = last->at.secsTo(m_clock());
    // A ping "in the future" (the clock was set back) counts as recent.
    if (age >= std::chrono::duration_cast<std::chrono::seconds>(QuietPeriod).count())
        return false;
    *when = QStringLiteral("last pinged %1 (%2)")
                .arg(last->at.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z'), last->result);
    return true;
}

// Clears all per-run state after cancelling any run in progress; jobs retired by the previous run
// are freed here.
void PingEngine::start(const QStringList &services, const PingTarget &target, bool force)
{
    cancel();
    m_retired.clear();
    m_target = target;
    m_services.clear();
    m_hub.reset();
    m_queue.clear();
    m_done = 0;
    m_running = true;
    m_finishing = false;

    for (const QString &url : services)
        m_services.append(PingServiceResult{url, PingState::Waiting, {}, {}});
    if (!target.hub.isEmpty())
        m_hub = PingServiceResult{target.hub, PingState::Waiting, {}, {}};

    // Each entry ends up either settled at once as an error or a skip, counted directly in m_done,
    // or queued; plan(-1) handles the hub.
    auto plan = [&](int index) {
        PingServiceResult &r = resultOf(index);
        QString when;
        const QUrl url(r.url, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
            r.state = PingState::Error;
            r.message = QStringLiteral("not an http or https address");
            ++m_done;
        } else if (!force && recentlyPinged(r.url, &when)) {
            r.state = PingState::Skipped;
            r.message = when;
            ++m_done;
        } else {
            m_queue.append(index);
        }
    };
    for (int i = 0; i < m_services.size(); ++i)
        plan(i);
    if (m_hub)
        plan(-1);
    // Out of the caller's stack: it may connect to finished() after start().
    QTimer::singleShot(0, this, [this] {
        emit progress(m_done, total());
        pump();
    });
}

void PingEngine::cancel()
{
    if (!m_running)
        return;
    // Both lists are emptied before settling, because settle() emits signals and the jobs being
    // cancelled should no longer be listed while those run.
    const QList<int> waiting = m_queue;
    m_queue.clear();
    for (const int index : waiting)
        settle(index, PingState::Cancelled, QStringLiteral("cancelled"));
    std::vector<std::unique_ptr<Job>> active = std::move(m_active);
    m_active.clear();
    for (const auto &job : active) {
        if (job->reply) {
            disconnect(job->reply, nullptr, this, nullptr);
            job->reply->abort();
            job->reply->deleteLater();
        }
        job->timer.stop();
        settle(job->index, PingState::Cancelled, QStringLiteral("cancelled"));
    }
    // Kept rather than freed, since cancel() may be reached from a signal emitted inside one of
    // these jobs' own handlers.
    for (auto &job : active)
        m_retired.push_back(std::move(job));
    m_running = false;
    emit finished();
}

void PingEngine::pump()
{
    if (!m_running)
        return;
    // At most m_jobs requests run at once; each conclude() calls pump() again to refill the freed
    // slot.
    while (!m_queue.isEmpty() && int(m_active.size()) < m_jobs)
        launch(m_queue.takeFirst());
    // m_finishing makes finished() fire once per run even if pump() is reached again after the
    // last job.
    if (m_queue.isEmpty() && m_active.empty() && !m_finishing) {
        m_finishing = true;
        m_running = false;
        emit finished();
    }
}

void PingEngine::launch(int index)
{
    auto job = std::make_unique<Job>();
    job->index = index;
    job->timer.setSingleShot(true);
    Job *raw = job.get();
    // A timeout ends through the same conclude() path as a reply, which aborts the reply and
    // retires the job.
    connect(&job->timer, &QTimer::timeout, this, [this, raw] {
        conclude(raw, PingState::Timeout, QStringLiteral("no answer within %1").arg(secondsText(m_timeout)));
    });
    m_active.push_back(std::move(job));
    resultOf(index).state = PingState::Running;
    emit serviceChanged(index);
    // One deadline for the whole service, the fallback call included.
    raw->timer.start(m_timeout);
    // A negative index is the hub queued by plan(-1); services start with the extended ping and
    // may fall back to the plain one in onReplyFinished.
    if (index < 0)
        sendPublish(raw);
    else
        sendCall(raw, ExtendedPingMethod);
}

namespace {

QNetworkRequest postRequest(const QString &url, const QByteArray &contentType)
{
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    request.setHeader(QNetworkRequest::UserAgentHeader, appinfo::ProductTitle);
    // NoLessSafeRedirectPolicy follows redirects except from https to http; AlwaysNetwork keeps a
    // cached answer from standing in for a real ping.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(FeedFetcher::MaxRedirects);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    return request;
}

} // namespace

void PingEngine::sendCall(Job *job, const QString &method)
{
    job->method = method;
    // Cleared because the fallback call reuses this job after the extended call's answer has been
    // read into it.
    job->body.clear();
    resultOf(job->index).method = method;
    const QStringList params = method == ExtendedPingMethod
        ? QStringList{m_target.name, m_target.site, m_target.site, m_target.feedUrl}
        : QStringList{m_target.name, m_target.site};
    job->reply = m_network->post(postRequest(resultOf(job->index).url, "text/xml"), buildXmlRpcCall(method, params));
    connect(job->reply, &QNetworkReply::readyRead, this, [this, job] {
        if (!job->reply)
            return;
        // Reading at most one byte past the limit is enough to detect an oversize answer without
        // buffering the rest; conclude() then aborts the reply.
        job->body += job->reply->read(MaxXmlRpcAnswerBytes + 1 - job->body.size());
        if (job->body.size() > MaxXmlRpcAnswerBytes)
            conclude(job, PingState::Error, QStringLiteral("the answer is larger than 1 MiB"));
    });
    connect(job->reply, &QNetworkReply::finished, this, [this, job] { onReplyFinished(job); });
}

void PingEngine::sendPublish(Job *job)
{
    job->method = HubPublishMethod;
    resultOf(job->index).method = HubPublishMethod;
    const QByteArray topic = QUrl::toPercentEncoding(m_target.feedUrl);
    const QByteArray form = "hub.mode=publish&hub.url=" + topic + "&hub.topic=" + topic;
    job->reply = m_network->post(postRequest(resultOf(job->index).url, "application/x-www-form-urlencoded"), form);
    connect(job->reply, &QNetworkReply::readyRead, this, [this, job] {
        // Only the start of a hub's answer is of use, as a message.
        if (job->reply && job->body.size() < 4096)
            job->body += job->reply->read(4096 - job->body.size());
    });
    connect(job->reply, &QNetworkReply::finished, this, [this, job] { onReplyFinished(job); });
}

void PingEngine::onReplyFinished(Job *job)
{
    QNetworkReply *reply = job->reply;
    if (!reply)
        return;
    // Data still unread when a service's reply finishes is taken here with the same one-byte
    // margin; the hub's body stays at its 4096-byte cap.
    if (job->index >= 0 && job->body.size() <= MaxXmlRpcAnswerBytes)
        job->body += reply->read(MaxXmlRpcAnswerBytes + 1 - job->body.size());
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().trimmed();
    const QString statusText = reason.isEmpty() ? QStringLiteral("HTTP status %1").arg(status)
                                                : QStringLiteral("HTTP status %1 (%2)").arg(status).arg(reason);
    // Status 0 means no HTTP answer was received at all, such as a connection or TLS failure, so
    // the reply's error text is reported instead.
    if (status == 0) {
        conclude(job, PingState::Error, reply->errorString());
        return;
    }

    // A hub succeeds on any 2xx; otherwise the first 200 characters of its answer, whitespace
    // collapsed, are added to the status text.
    if (job->index < 0) {
        const QString said = QString::fromUtf8(job->body).simplified().left(200);
        if (status >= 200 && status < 300)
            conclude(job, PingState::Ok, statusText);
        else
            conclude(job, PingState::Error, said.isEmpty() ? statusText : statusText + QStringLiteral(": ") + said);
        return;
    }

    // XML-RPC services must answer exactly 200; other 2xx codes count as errors.
    if (status != 200) {
        conclude(job, PingState::Error, statusText);
        return;
    }
    if (job->body.size() > MaxXmlRpcAnswerBytes) {
        conclude(job, PingState::Error, QStringLiteral("the answer is larger than 1 MiB"));
        return;
    }
    const XmlRpcAnswer answer = readXmlRpcAnswer(job->body);
    // Only a fault from the extended call falls back; a fault from the plain call goes to
    // pingAnswerOf like any other answer.
    if (answer.kind == XmlRpcAnswer::Fault && job->method == ExtendedPingMethod) {
        // The service does not know the extended call: the plain one then.
        disconnect(reply, nullptr, this, nullptr);
        reply->deleteLater();
        job->reply = nullptr;
        sendCall(job, PingMethod);
        return;
    }
    const PingAnswer ping = pingAnswerOf(answer);
    if (!ping.valid)
        conclude(job, PingState::Error, ping.error);
    else
        conclude(job, ping.flerror ? PingState::Refused : PingState::Ok, ping.message);
}

// Ends a job for any cause. Index and method are copied first because the job is retired below,
// and the reply is detached before abort() so its finished signal cannot reach onReplyFinished
// again.
void PingEngine::conclude(Job *job, PingState state, const QString &message)
{
    const int index = job->index;
    const QString method = job->method;
    if (QNetworkReply *reply = job->reply) {
        job->reply = nullptr;
        disconnect(reply, nullptr, this, nullptr);
        if (!reply->isFinished())
            reply->abort();
        reply->deleteLater();
    }
    // The job goes; nothing of it may be touched past this point.
    for (auto it = m_active.begin(); it != m_active.end(); ++it) {
        if (it->get() == job) {
            (*it)->timer.stop();
            // Kept until the next run: this may run inside the job's own
            // timer or reply handler.
            m_retired.push_back(std::move(*it));
            m_active.erase(it);
            break;
        }
    }
    const PingServiceResult &r = resultOf(index);
    // The history gets the state's name and the time in UTC, which recentlyPinged() reads back in
    // later runs.
    m_history->recordPing(PingHistoryEntry{r.url, pingStateName(state), method, message, m_clock().toUTC()});
    settle(index, state, message);
    pump();
}

// progress reports m_done, which also includes the services that start() settled directly without
// calling this.
void PingEngine::settle(int index, PingState state, const QString &message)
{
    PingServiceResult &r = resultOf(index);
    r.state = state;
    r.message = message;
    ++m_done;
    emit serviceChanged(index);
    emit progress(m_done, total());
}
