#include "submit/check/sitechecker.h"

#include <QNetworkAccessManager>
#include <QWebEngineProfile>

SiteChecker::SiteChecker(QObject *parent)
    : QObject(parent)
{
    m_profile = createCheckProfile(nullptr);
    m_network = new QNetworkAccessManager(this);
}

SiteChecker::~SiteChecker()
{
    // Every page goes before the profile it was made with.
    const QList<SiteProbe *> probes = findChildren<SiteProbe *>(Qt::FindDirectChildrenOnly);
    qDeleteAll(probes);
    m_active.clear();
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
    QMetaObject::invokeMethod(this, [this] { startNext(); }, Qt::QueuedConnection);
}

void SiteChecker::startNext()
{
    if (!m_running)
        return;
    while (m_active.size() < m_jobs && m_next < m_addresses.size()) {
        const int index = m_next++;
        auto *probe = new SiteProbe(m_profile, m_network, m_addresses[index], m_options, this);
        m_active.append(probe);
        connect(probe, &SiteProbe::finished, this, [this, probe, index](const SiteCheckResult &result) {
            onProbeFinished(probe, index, result);
        });
        emit siteStarted(index, m_addresses[index]);
        probe->start();
    }
    if (m_active.isEmpty() && m_next >= m_addresses.size())
        end(false);
}

void SiteChecker::onProbeFinished(SiteProbe *probe, int index, const SiteCheckResult &result)
{
    if (!m_active.removeOne(probe))
        return;
    probe->deleteLater();
    m_results[index] = result;
    ++m_checked;
    emit siteChecked(index, result);
    // A slot of siteChecked may have cancelled the check.
    if (m_running)
        startNext();
}

void SiteChecker::cancel()
{
    if (!m_running)
        return;
    const QList<SiteProbe *> active = m_active;
    m_active.clear();
    for (SiteProbe *probe : active) {
        probe->disconnect(this);
        probe->deleteLater();
    }
    end(true);
}

void SiteChecker::end(bool cancelled)
{
    if (!m_running)
        return;
    m_running = false;
    if (cancelled) {
        emit finished(true);
        return;
    }
    QMetaObject::invokeMethod(this, [this] { emit finished(false); }, Qt::QueuedConnection);
}
