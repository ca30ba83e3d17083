// What the ping engine needs to know of earlier pings, and keeps of new
// ones: the last ping of each service. The program keeps them in the
// ledger; tests give their own history and clock.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>

struct PingHistoryEntry
{
    QString service; // the service's address, or the hub's
    QString result;  // "ok", "refused", "error", "timeout"
    QString method;  // the last XML-RPC method tried, or "publish" for a hub
    QString message;
    QDateTime at;    // UTC
};

class PingHistory
{
public:
    virtual ~PingHistory() = default;
    virtual std::optional<PingHistoryEntry> lastPing(const QString &service) const = 0;
    virtual void recordPing(const PingHistoryEntry &entry) = 0;
};

// A history that lives as long as the object: for a run that keeps nothing.
class MemoryPingHistory : public PingHistory
{
public:
    std::optional<PingHistoryEntry> lastPing(const QString &service) const override
    {
        const auto it = m_last.constFind(service);
        return it == m_last.constEnd() ? std::nullopt : std::optional<PingHistoryEntry>(*it);
    }
    void recordPing(const PingHistoryEntry &entry) override { m_last.insert(entry.service, entry); }

private:
    QHash<QString, PingHistoryEntry> m_last;
};

using PingClock = std::function<QDateTime()>;
