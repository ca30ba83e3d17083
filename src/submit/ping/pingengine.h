// Tells the update services that the feed changed: weblogUpdates.extendedPing
// to every XML-RPC ping service (weblogUpdates.ping where a service answers
// the extended call with a fault), and a WebSub publish to the feed's hub,
// a few at a time. A service that took a ping (or refused it) less than 30
// minutes ago is left alone unless the user insists: many services ban a
// feed that pings too often.
#pragma once

#include "submit/ping/pinghistory.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;

enum class PingState { Waiting, Running, Ok, Refused, Error, Timeout, Skipped, Cancelled };

// "ok", "refused", "error", "timeout", "skipped", "cancelled", "waiting", "running".
QString pingStateName(PingState state);

struct PingServiceResult
{
    QString url;
    PingState state = PingState::Waiting;
    QString method;  // the last method tried; empty when none was
    QString message; // the server's message, the failure's reason, or when it was last pinged
};

struct PingTarget
{
    QString name;    // the feed's title
    QString site;    // the site's address
    QString feedUrl;
    QString hub;     // the feed's WebSub hub; empty when it declares none
};

inline const QString ExtendedPingMethod = QStringLiteral("weblogUpdates.extendedPing");
inline const QString PingMethod = QStringLiteral("weblogUpdates.ping");
inline const QString HubPublishMethod = QStringLiteral("publish");

class PingEngine : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::minutes QuietPeriod{30};
    static constexpr std::chrono::milliseconds DefaultTimeout{15000};
    static constexpr int DefaultJobs = 4;

    // `history` must outlive the engine; `network` is used, not owned (the
    // engine makes its own when it is nullptr).
    PingEngine(PingHistory *history, PingClock clock, QNetworkAccessManager *network = nullptr,
               QObject *parent = nullptr);
    ~PingEngine() override;

    void setJobs(int jobs) { m_jobs = qMax(1, jobs); }
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    // Starts a run over `services` (in that order) and the target's hub.
    // `force` pings even services pinged within the quiet period.
    void start(const QStringList &services, const PingTarget &target, bool force);
    // Stops the run: what is under way is aborted, what waits is not sent.
    void cancel();
    bool isRunning() const { return m_running; }

    const QList<PingServiceResult> &services() const { return m_services; }
    std::optional<PingServiceResult> hub() const { return m_hub; }
    int total() const { return int(m_services.size()) + (m_hub ? 1 : 0); }
    int done() const { return m_done; }

signals:
    // A service's (index >= 0) or the hub's (index -1) state changed.
    void serviceChanged(int index);
    void progress(int done, int total);
    void finished();

private:
    struct Job;

    PingServiceResult &resultOf(int index) { return index < 0 ? *m_hub : m_services[index]; }
    bool recentlyPinged(const QString &service, QString *when) const;
    void pump();
    void launch(int index);
    void sendCall(Job *job, const QString &method);
    void sendPublish(Job *job);
    void onReplyFinished(Job *job);
    void conclude(Job *job, PingState state, const QString &message);
    void settle(int index, PingState state, const QString &message);

    PingHistory *m_history;
    PingClock m_clock;
    QNetworkAccessManager *m_network;
    int m_jobs = DefaultJobs;
    std::chrono::milliseconds m_timeout = DefaultTimeout;

    PingTarget m_target;
    QList<PingServiceResult> m_services;
    std::optional<PingServiceResult> m_hub;
    QList<int> m_queue; // indices still to send; -1 is the hub
    std::vector<std::unique_ptr<Job>> m_active;
    std::vector<std::unique_ptr<Job>> m_retired; // finished jobs of this run
    int m_done = 0;
    bool m_running = false;
    bool m_finishing = false;
};
