#include "submit/check/siteprobe.h"

#include "submit/webpagedocument.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

// Headless pages are laid out as in an ordinary window.
constexpr int kViewWidth = 1280;
constexpr int kViewHeight = 900;
// How long a page may take to answer the check's scripts once its document
// is there, and to say whether its document has arrived at the deadline.
constexpr int kReadGuardMs = 15000;
constexpr int kStallGuardMs = 5000;
// A load the engine cancelled (a script sent the page elsewhere, a download)
// is followed by another at once, or not at all.
constexpr int kAbortGraceMs = 5000;
constexpr int kNetAborted = -3;
// A page that sends the browser on at once with a refresh tag is a redirect;
// so many hops are followed at most.
constexpr double kRefreshRedirectSeconds = 5;
constexpr int kMaxRefreshHops = 5;

QString resourceText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("A page script is missing from the resources.");
    return QString::fromUtf8(file.readAll());
}

// One call reads everything: the check's own facts and the snapshot the
// fill routines work on, as {"probe": ..., "snapshot": ...}. The snapshot's
// run is never applied; the page's next document drops it. The smart
// matcher reads the fields' labels, so its snapshot has them.
const QString &readScript(bool withTexts)
{
    auto source = [](const char *snapshotArgument) {
        return resourceText(QStringLiteral(":/js/pagedocument.js")) + QStringLiteral("\n;'{\"probe\":' + ")
            + resourceText(QStringLiteral(":/js/siteprobe.js")).trimmed().chopped(1) // its closing ";"
            + QStringLiteral(" + ',\"snapshot\":' + varembraPageDocument.snapshot(")
            + QLatin1String(snapshotArgument) + QStringLiteral(") + '}';");
    };
    static const QString plain = source("{\"run\": 0}");
    static const QString texts = source("{\"run\": 0, \"texts\": true}");
    return withTexts ? texts : plain;
}

// A page nobody looks at and that must not act: its dialogs get no answer,
// its console goes nowhere, and no form of it is ever sent.
class CheckPage : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    bool acceptNavigationRequest(const QUrl &, NavigationType type, bool) override
    {
        return type != NavigationTypeFormSubmitted;
    }
    void javaScriptAlert(const QUrl &, const QString &) override {}
    bool javaScriptConfirm(const QUrl &, const QString &) override { return false; }
    bool javaScriptPrompt(const QUrl &, const QString &, const QString &, QString *) override { return false; }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int, const QString &) override {}
};

QList<int> pathOf(const QJsonValue &value)
{
    QList<int> path;
    for (const QJsonValue &index : value.toArray())
        path.append(index.toInt());
    return path;
}

} // namespace

QWebEngineProfile *createCheckProfile(QObject *parent)
{
    auto *profile = new QWebEngineProfile(parent); // off the record
    QWebEngineSettings *settings = profile->settings();
    settings->setAttribute(QWebEngineSettings::AutoLoadImages, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, true);
    settings->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile,
                     [](QWebEngineDownloadRequest *download) { download->cancel(); });
    return profile;
}

QWebEngineView *createCheckView(QWebEngineProfile *profile)
{
    auto *view = new QWebEngineView;
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->setAttribute(Qt::WA_ShowWithoutActivating);
    view->setPage(new CheckPage(profile, view));
    view->resize(kViewWidth, kViewHeight);
    // Shown once, the page takes the view's size and keeps it when hidden;
    // hidden, it is laid out as in a window but never painted.
    view->show();
    view->hide();
    return view;
}

SiteProbe::SiteProbe(QWebEngineView *view, QNetworkAccessManager *network, QString listedAddress,
                     SiteCheckOptions options, QObject *parent)
    : QObject(parent)
    , m_network(network)
    , m_page(view->page())
    , m_options(std::move(options))
{
    m_result.url = std::move(listedAddress);
    m_url = siteUrl(m_result.url);
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &SiteProbe::onDeadline);
    m_guard.setSingleShot(true);
    connect(&m_guard, &QTimer::timeout, this, [this] {
        if (m_phase == Phase::Stalled) {
            LoadOutcome outcome;
            outcome.kind = LoadOutcome::Kind::TimedOut;
            finishFailed(outcome);
        } else if (m_phase == Phase::Reading) {
            m_result.state = sitecheck::Error;
            m_result.error = QStringLiteral("the page stopped answering");
            finish();
        }
    });
    m_abortGrace.setSingleShot(true);
    connect(&m_abortGrace, &QTimer::timeout, this, [this] {
        LoadOutcome outcome;
        outcome.kind = LoadOutcome::Kind::Failed;
        outcome.netError = kNetAborted;
        outcome.finalUrl = m_page ? m_page->url() : m_url;
        finishFailed(outcome);
    });
}

SiteProbe::~SiteProbe()
{
    if (m_statusReply)
        m_statusReply->abort();
}

void SiteProbe::start()
{
    m_clock.start();
    m_phase = Phase::Loading;
    // Directories are web sites: a line of the list that is not a web
    // address (a local file, a script) is not loaded.
    const QString scheme = m_url.scheme();
    if (!m_url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        QMetaObject::invokeMethod(this, [this] {
            m_result.state = sitecheck::Error;
            m_result.error = QStringLiteral("not a web address");
            finish();
        }, Qt::QueuedConnection);
        return;
    }
    connect(m_page, &QWebEnginePage::loadingChanged, this, &SiteProbe::onLoadingChanged);
    m_deadline.start(m_options.timeoutMs);
    m_loadCalledAt = QDateTime::currentMSecsSinceEpoch();
    m_page->load(m_url);
}

void SiteProbe::onLoadingChanged(const QWebEngineLoadingInfo &info)
{
    if (m_phase != Phase::Loading)
        return;
    // A page used before reports nothing of ours until our load starts.
    if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus && !m_started)
        return;
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        m_started = true;
        m_abortGrace.stop();
        break;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        break;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        m_abortGrace.stop();
        // The engine gives the final status of the main document here,
        // after any redirects.
        if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain && info.errorCode() > 0)
            m_result.httpStatus = info.errorCode();
        m_deadline.stop();
        m_atRest = true;
        documentArrived(m_page->url());
        readPage();
        break;
    case QWebEngineLoadingInfo::LoadFailedStatus: {
        LoadOutcome outcome;
        outcome.kind = LoadOutcome::Kind::Failed;
        outcome.finalUrl = info.url();
        outcome.engineText = info.errorString();
        if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain) {
            outcome.httpStatus = info.errorCode();
        } else {
            outcome.netError = info.errorCode();
            if (outcome.netError == kNetAborted) {
                m_abortGrace.start(kAbortGraceMs);
                return;
            }
        }
        m_atRest = true;
        finishFailed(outcome);
        break;
    }
    }
}

void SiteProbe::onDeadline()
{
    if (m_phase != Phase::Loading)
        return;
    // The document may be there with parts of it (images, scripts) still
    // coming: then it is checked as it stands. Until the main document
    // arrives the page shows its first, empty document.
    m_phase = Phase::Stalled;
    m_abortGrace.stop();
    m_guard.start(kStallGuardMs);
    QPointer<SiteProbe> guard(this);
    // The document there is ours when it began after our load was asked for
    // (the page's first, empty document and a document of the page's
    // previous site began before).
    m_page->runJavaScript(QStringLiteral("JSON.stringify([String(location.href), performance.timeOrigin])"),
                          QWebEngineScript::ApplicationWorld, [guard](const QVariant &answer) {
        if (!guard || guard->m_phase != Phase::Stalled)
            return;
        const QJsonArray facts = QJsonDocument::fromJson(answer.toString().toUtf8()).array();
        const QUrl url(facts.at(0).toString());
        const bool arrived = !url.isEmpty() && url.scheme() != QLatin1String("about")
            && url.scheme() != QLatin1String("chrome-error") && url.scheme() != QLatin1String("data")
            && facts.at(1).toDouble() + 1 >= double(guard->m_loadCalledAt);
        QMetaObject::invokeMethod(guard.data(), [guard, arrived, url] {
            if (!guard || guard->m_phase != Phase::Stalled)
                return;
            guard->m_guard.stop();
            if (!arrived) {
                LoadOutcome outcome;
                outcome.kind = LoadOutcome::Kind::TimedOut;
                guard->finishFailed(outcome);
                return;
            }
            guard->m_page->triggerAction(QWebEnginePage::Stop);
            guard->documentArrived(url);
            guard->fetchStatus();
        }, Qt::QueuedConnection);
    });
}

void SiteProbe::documentArrived(const QUrl &finalUrl)
{
    m_result.finalUrl = finalUrl.toString();
}

void SiteProbe::fetchStatus()
{
    // The engine tells the status only when the whole page has loaded; for a
    // page checked as it stands, the server is asked once more.
    m_phase = Phase::Status;
    QNetworkRequest request{QUrl(m_result.finalUrl)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(qBound(1000, m_options.timeoutMs, kStallGuardMs));
    QNetworkReply *reply = m_network->get(request);
    m_statusReply = reply;
    auto take = [this, reply] {
        if (m_phase != Phase::Status)
            return;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid())
            return;
        const int code = status.toInt();
        if (code >= 300 && code < 400)
            return; // a redirect; its target answers next
        m_result.httpStatus = code;
        reply->abort();
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, take);
    connect(reply, &QNetworkReply::finished, this, [this, reply, take] {
        take();
        reply->deleteLater();
        if (m_phase == Phase::Status)
            readPage();
    });
}

void SiteProbe::readPage()
{
    m_phase = Phase::Reading;
    m_guard.start(kReadGuardMs);
    QPointer<SiteProbe> guard(this);
    m_page->runJavaScript(readScript(m_options.feed.SmartFill), QWebEngineScript::ApplicationWorld, [guard](const QVariant &facts) {
        if (!guard)
            return;
        QMetaObject::invokeMethod(guard.data(), [guard, facts] {
            if (guard && guard->m_phase == Phase::Reading)
                guard->pageRead(facts);
        }, Qt::QueuedConnection);
    });
}

void SiteProbe::pageRead(const QVariant &facts)
{
    const QJsonObject answer = QJsonDocument::fromJson(facts.toString().toUtf8()).object();
    const QJsonObject json = answer.value(QLatin1String("probe")).toObject();
    if (followRefresh(json.value(QLatin1String("refresh")).toObject()))
        return;
    m_result.title = json.value(QLatin1String("title")).toString().simplified();
    m_pageText = json.value(QLatin1String("text")).toString();
    QList<FormControl> controls;
    for (const QJsonValue &value : json.value(QLatin1String("controls")).toArray()) {
        const QJsonArray c = value.toArray();
        controls.append(FormControl{pathOf(c.at(0)), c.at(1).toString(), c.at(2).toString(), c.at(3).toString()});
    }
    m_result.signature = formSignature(controls);

    // The fill runs on a copy of the page's snapshot: what it would write is
    // recorded, and nothing is applied to the page. A document that is not
    // HTML (an XML feed, an image) is left alone, as the fill leaves it.
    const QJsonObject snapshot = answer.value(QLatin1String("snapshot")).toObject();
    if (snapshot.value(QLatin1String("html")).toBool()) {
        const std::shared_ptr<DocumentData> document = documentDataFromJson(snapshot);
        // The snapshot decides the captcha with the fill's own rule, for the
        // page and each of its frames.
        m_result.captcha = document->captcha;
        for (const FrameData &frame : std::as_const(document->frames))
            m_result.captcha = m_result.captcha || (frame.document && frame.document->captcha);
        const DryRunFacts dry = dryRunFill(*document, m_options.feed);
        m_result.wouldFillUrl = dry.url;
        m_result.wouldFillEmail = dry.email;
        m_result.wouldFillCategory = dry.category;
        m_result.checkboxes = dry.checkboxes;
        m_result.passwordFields = dry.passwordFields;
        m_result.submit = dry.submit;
        m_fieldsWritten = dry.fieldsWritten;
    }
    finishLoaded();
}

bool SiteProbe::followRefresh(const QJsonObject &refresh)
{
    const QUrl target(refresh.value(QLatin1String("url")).toString());
    const double delay = refresh.value(QLatin1String("delay")).toDouble(-1);
    if (refresh.isEmpty() || delay < 0 || delay > kRefreshRedirectSeconds || m_refreshHops >= kMaxRefreshHops
        || !target.isValid() || (target.scheme() != QLatin1String("http") && target.scheme() != QLatin1String("https"))
        || target.adjusted(QUrl::RemoveFragment) == QUrl(m_result.finalUrl).adjusted(QUrl::RemoveFragment))
        return false;
    // Loaded at once, within what is left of the site's time.
    ++m_refreshHops;
    m_guard.stop();
    m_result.httpStatus.reset();
    m_phase = Phase::Loading;
    m_started = false;
    m_atRest = false;
    m_deadline.start(int(qMax<qint64>(1, m_options.timeoutMs - m_clock.elapsed())));
    m_loadCalledAt = QDateTime::currentMSecsSinceEpoch();
    m_page->load(target);
    return true;
}

void SiteProbe::finishFailed(const LoadOutcome &outcome)
{
    const FailureVerdict verdict = failureVerdict(outcome, m_options.timeoutMs);
    m_result.state = verdict.state;
    m_result.error = verdict.error;
    m_result.httpStatus = outcome.httpStatus;
    if (outcome.kind != LoadOutcome::Kind::TimedOut)
        m_result.finalUrl = outcome.finalUrl.toString();
    finish();
}

void SiteProbe::finishLoaded()
{
    m_result.state = loadedState(m_result, m_url, m_pageText, m_fieldsWritten);
    finish();
}

void SiteProbe::finish()
{
    if (m_phase == Phase::Done)
        return;
    m_phase = Phase::Done;
    m_deadline.stop();
    m_guard.stop();
    m_abortGrace.stop();
    if (m_statusReply)
        m_statusReply->abort();
    if (m_page)
        m_page->triggerAction(QWebEnginePage::Stop);
    m_result.ms = m_clock.elapsed();
    emit finished(m_result);
}
