// Checks a list of directory sites, a few at a time, each on a page of its
// own in the check's own off-the-record profile. Runs in the event loop: the
// window stays usable and the user can keep browsing meanwhile.
#pragma once

#include "submit/check/siteprobe.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <optional>

class QNetworkAccessManager;
class QWebEngineProfile;
class QWebEngineView;

class SiteChecker : public QObject
{
    Q_OBJECT
public:
    explicit SiteChecker(QObject *parent = nullptr);
    ~SiteChecker() override;

    // How many pages load at once (at least 1).
    void setJobs(int jobs);
    int jobs() const { return m_jobs; }
    void setOptions(const SiteCheckOptions &options) { m_options = options; }

    // Checks `addresses` (as listed); finished() follows, once, from the
    // event loop, also for an empty list.
    void start(const QStringList &addresses);
    // Stops: sites being checked are dropped, the results found so far stay.
    void cancel();
    bool isRunning() const { return m_running; }

    // One entry per address, in list order; empty for a site not checked.
    const QList<std::optional<SiteCheckResult>> &results() const { return m_results; }
    int checkedCount() const { return m_checked; }

signals:
    void siteStarted(int index, const QString &address);
    void siteChecked(int index, const SiteCheckResult &result);
    void finished(bool cancelled);

private:
    void startNext();
    void onProbeFinished(SiteProbe *probe, int index, const SiteCheckResult &result);
    void end(bool cancelled);
    void retire(QWebEngineView *view);

    QWebEngineProfile *m_profile = nullptr;
    QNetworkAccessManager *m_network = nullptr;
    SiteCheckOptions m_options;
    int m_jobs = 4;
    QStringList m_addresses;
    QList<std::optional<SiteCheckResult>> m_results;
    QList<SiteProbe *> m_active;
    // Pages at rest from finished probes, for the next sites: a page serves
    // one site after another, so the number of pages (and of the engine's
    // processes) follows the jobs, not the sites.
    QList<QWebEngineView *> m_idleViews;
    QHash<SiteProbe *, QWebEngineView *> m_viewOf;
    QList<QPointer<QWebEngineView>> m_retired; // deleted later

    int m_next = 0;
    int m_checked = 0;
    bool m_running = false;
};
