// Checks one directory site on a real page: loads it in a page of the check's
// own profile, reads its facts with a read-only script, runs the fill on a
// copy of its snapshot (a dry run: nothing is written, ticked, clicked or
// sent), and tells what it found.
#pragma once

#include "submit/check/sitecheck.h"
#include "submit/feedinfo.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

class QJsonObject;
class QNetworkAccessManager;
class QNetworkReply;
class QWebEngineLoadingInfo;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

struct SiteCheckOptions
{
    int timeoutMs = 30000; // bounds the wait for each site's main document
    FeedInfo feed;         // what the dry run of the fill would write
};

// An off-the-record profile for checks: it neither reads nor changes the
// user's cookies, loads no images, opens no windows and refuses downloads.
QWebEngineProfile *createCheckProfile(QObject *parent);

// A page for checks in a view that gives it the size of an ordinary window;
// the view is never on screen and never takes the focus. Deleting the view
// deletes the page.
QWebEngineView *createCheckView(QWebEngineProfile *profile);

class SiteProbe : public QObject
{
    Q_OBJECT
public:
    // Checks on the page of `view` (from createCheckView); `view` and
    // `network` must outlive the probe.
    SiteProbe(QWebEngineView *view, QNetworkAccessManager *network, QString listedAddress,
              SiteCheckOptions options, QObject *parent = nullptr);
    ~SiteProbe() override;

    void start();
    const QString &address() const { return m_result.url; }
    // After finished(): whether the page is at rest, so the next site may be
    // checked on it (a load cut short may still report on it).
    bool leftPageAtRest() const { return m_atRest; }

signals:
    // Once, from the event loop.
    void finished(const SiteCheckResult &result);

private:
    enum class Phase { Idle, Loading, Stalled, Status, Reading, Done };

    void onLoadingChanged(const QWebEngineLoadingInfo &info);
    void onDeadline();
    void documentArrived(const QUrl &finalUrl);
    void fetchStatus();
    void readPage();
    void pageRead(const QVariant &facts);
    bool followRefresh(const QJsonObject &refresh);
    void finishFailed(const LoadOutcome &outcome);
    void finishLoaded();
    void finish();

    QNetworkAccessManager *m_network;
    SiteCheckOptions m_options;
    QUrl m_url;
    QWebEnginePage *m_page = nullptr;
    bool m_started = false; // our load has started on the page
    bool m_atRest = false;
    qint64 m_loadCalledAt = 0; // ms since the epoch
    int m_refreshHops = 0;
    QPointer<QNetworkReply> m_statusReply;
    Phase m_phase = Phase::Idle;
    QTimer m_deadline;  // the main document's deadline
    QTimer m_guard;     // a page that stops answering our scripts
    QTimer m_abortGrace; // a cancelled load that nothing replaces
    QElapsedTimer m_clock;
    SiteCheckResult m_result;
    QString m_pageText;
    int m_fieldsWritten = 0;
};
