// The ping history kept in the submission ledger.
#pragma once

#include "submit/ledger/ledger.h"
#include "submit/ping/pinghistory.h"

class LedgerPingHistory : public PingHistory
{
public:
    explicit LedgerPingHistory(Ledger &ledger) : m_ledger(ledger) {}

    std::optional<PingHistoryEntry> lastPing(const QString &service) const override
    {
        const std::optional<PingRecord> r = m_ledger.lastPing(service);
        if (!r)
            return std::nullopt;
        return PingHistoryEntry{r->service, r->result, r->method, r->message, r->at};
    }
    void recordPing(const PingHistoryEntry &e) override
    {
        m_ledger.recordPing(PingRecord{e.service, e.result, e.method, e.message, e.at});
    }

private:
    Ledger &m_ledger;
};

// The history in the user's own ledger, opened for as long as this lives.
// Should the ledger not open, pings are neither kept nor remembered.
class UserLedgerPingHistory : public PingHistory
{
public:
    UserLedgerPingHistory() : m_history(m_ledger) { m_ledger.open(); }

    std::optional<PingHistoryEntry> lastPing(const QString &service) const override
    {
        return m_history.lastPing(service);
    }
    void recordPing(const PingHistoryEntry &entry) override { m_history.recordPing(entry); }

private:
    Ledger m_ledger;
    LedgerPingHistory m_history;
};
