// The ledger as a report: one row per site, the site list's sites first in
// its order, then the sites no longer in it; as JSON, CSV (RFC 4180, UTF-8)
// or an HTML table.
#pragma once

#include "submit/ledger/ledger.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The report's rows: every listed address (its ledger row, or a new site),
// then the ledger's other sites.
QList<LedgerSite> ledgerReportRows(const QList<LedgerSite> &stored, const QStringList &listedAddresses);

// {"sites": [...], "counts": {state: n}}, counts over the rows given.
QByteArray ledgerReportJson(const QList<LedgerSite> &rows);

// Times as the report prints them: ISO 8601 in UTC to the second.
QString ledgerReportTime(const QDateTime &time);

// One CSV record per list (fields quoted where they need it), CR LF after
// each record.
QByteArray csvDocument(const QList<QStringList> &records);

// The report's columns for CSV and HTML: a header and one record per row.
QStringList ledgerReportHeader();
QStringList ledgerReportRecord(const LedgerSite &row);

// A standalone HTML page with a table of `records` (the first is the
// header); every text is escaped.
QByteArray htmlTableDocument(const QString &title, const QList<QStringList> &records);
