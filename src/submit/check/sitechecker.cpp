/*
 * Checks a list of addresses through probes, at most m_jobs at once, each on a hidden view made in
 * the checker's own profile, and stores each result at its address's index. start() resets the run
 * and queues startNext(), which fills the free slots. Each probe's result goes through
 * onProbeFinished(), which reuses or retires the probe's view and then starts the next site. end()
 * runs once per run, when the list is done or on cancel. The destructor deletes every view before
 * the profile.
 */
#include "submit/check/sitechecker.h"

#include <QNetworkAccessManager>
#include <QWebEngineProfile>
#include <QWebEngineView>

SiteChecker::SiteChecker(QObject *parent)
    : QObject(parent)
{
    // The profile has no parent, so the destructor deletes it itself, after every page made with
    // it.
    m_profile = createCheckProfile(nullptr);
    m_network = new QNetworkAccessManager(this);
}

SiteChecker::~SiteChecker()
{
    // Every page goes before the profile it was made with.
    const QList<SiteProbe *> probes = findChildren<SiteProbe *>(Qt::FindDirectChildrenOnly);
    qDeleteAll(probes);
    m_active.clear();
    qDeleteAll(m_viewOf);
    qDeleteAll(m_idleViews);
    for (const QPointer<QWebEngineView> &view : std::as_const(m_retired))
        delete view.data();
    delete m_profile;
}

void SiteChecker::setJobs(int jobs)
{
    m_jobs = qMax(1, jobs);
}

void SiteChecker::start(const QStringList &addresses)
{
    cancel();
    m_addresses = addresses;
    m_results = QList<std::optional<SiteCheckResult>>(addresses.size());
    m_next = 0;
    m_checked = 0;
    m_running = true;
    // Queued, so that for an empty list finished() still comes from the event loop and not from
    // inside start().
    QMetaObject::invokeMethod(this, [this] { startNext(); }, Qt::QueuedConnection);
}

void SiteChecker::startNext()
{
    if (!m_running)
        return;
    while (m_active.size() < m_jobs && m_next < m_addresses.size()) {
        const int index = m_next++;
        QWebEngineView *view = m_idleViews.isEmpty() ? createCheckView(m_profile) : m_idleViews.takeLast();
        auto *probe = new SiteProbe(view, m_network, m_addresses[index], m_options, this);
        m_viewOf.insert(probe, view);
        m_active.append(probe);
        connect(probe, &SiteProbe::finished, this, [this, probe, index](const SiteCheckResult &result) {
            onProbeFinished(probe, index, result);
        });
        emit siteStarted(index, m_addresses[index]);
        probe->start();
    }
    // With an empty list, m_next 0 >= size 0 and nothing is active, so the run ends at once.
    if (m_active.isEmpty() && m_next >= m_addresses.size())
        end(false);
}

void SiteChecker::onProbeFinished(SiteProbe *probe, int index, const SiteCheckResult &result)
{
    // A probe that cancel() dropped is no longer active, so its late result is ignored.
    if (!m_active.removeOne(probe))
        return;
    QWebEngineView *view = m_viewOf.take(probe);
    if (probe->leftPageAtRest())
        m_idleViews.append(view);
    else
        retire(view); // a load cut short may still report on it
    probe->deleteLater();
    m_results[index] = result;
    ++m_checked;
    emit siteChecked(index, result);
    // A slot of siteChecked may have cancelled the check.
    if (m_running)
        startNext();
}

void SiteChecker::retire(QWebEngineView *view)
{
    // Entries whose view Qt has already deleted are null here and are pruned, so the list does not
    // grow over a long run.
    m_retired.removeAll(nullptr);
    m_retired.append(view);
    view->deleteLater();
}

void SiteChecker::cancel()
{
    if (!m_running)
        return;
    const QList<SiteProbe *> active = m_active;
    m_active.clear();
    for (SiteProbe *probe : active) {
        // Disconnecting stops a dropped probe's finished signal from reaching onProbeFinished().
        probe->disconnect(this);
        probe->deleteLater();
        if (QWebEngineView *view = m_viewOf.take(probe))
            retire(view);
    }
    end(true);
}

void SiteChecker::end(bool cancelled)
{
    // This guard means a run ends only once, whether it completes or is cancelled.
    if (!m_running)
        return;
    m_running = false;
    // The engine's processes go with the last page.
    for (QWebEngineView *view : std::as_const(m_idleViews))
        retire(view);
    m_idleViews.clear();
    if (cancelled) {
        emit finished(true);
        return;
    }
    // A completed run reports from the event loop; a cancel reports at once, inside cancel().
    QMetaObject::invokeMethod(this, [this] { emit finished(false); }, Qt::QueuedConnection);
}
