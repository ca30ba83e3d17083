/*
 * Turns ledger rows into report documents. ledgerReportRows() orders the stored rows by the site
 * list. ledgerReportJson() writes those rows with a count per state. ledgerReportHeader() and
 * ledgerReportRecord() give string records that csvDocument() or htmlTableDocument() lay out.
 * Times are written as ISO text in UTC, without milliseconds. Empty texts and invalid times become
 * null in JSON and empty cells in the tables.
 */
#include "submit/ledger/ledgerreport.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace {
QJsonValue textOrNull(const QString &text)
{
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

QJsonValue timeOrNull(const QDateTime &time)
{
    return time.isValid() ? QJsonValue(ledgerReportTime(time)) : QJsonValue();
}
} // namespace

QString ledgerReportTime(const QDateTime &time)
{
    return time.isValid() ? time.toUTC().toString(Qt::ISODate) : QString();
}

QList<LedgerSite> ledgerReportRows(const QList<LedgerSite> &stored, const QStringList &listedAddresses)
{
    QHash<QString, int> byKey;
    for (int i = 0; i < stored.size(); ++i)
        byKey.insert(stored[i].key, i);
    QList<LedgerSite> rows;
    QSet<QString> shown;
    for (const QString &address : listedAddresses) {
        const QString key = ledgerSiteKey(address);
        if (key.isEmpty() || shown.contains(key))
            continue;
        shown.insert(key);
        const auto found = byKey.constFind(key);
        LedgerSite row = found != byKey.cend() ? stored[*found] : LedgerSite{};
        row.key = key;
        row.address = address.trimmed();
        rows.append(row);
    }
    for (const LedgerSite &site : stored) {
        if (!shown.contains(site.key))
            rows.append(site);
    }
    return rows;
}

QByteArray ledgerReportJson(const QList<LedgerSite> &rows)
{
    QJsonArray sites;
    // The counts are keyed by state, one entry per state that occurs among the rows.
    QMap<QString, int> counts;
    for (const LedgerSite &row : rows) {
        sites.append(QJsonObject{
            {QStringLiteral("url"), row.address},
            {QStringLiteral("state"), row.state},
            {QStringLiteral("changed_at"), timeOrNull(row.changedAt)},
            {QStringLiteral("submitted_at"), timeOrNull(row.submittedAt)},
            {QStringLiteral("answer_url"), textOrNull(row.answerUrl)},
            {QStringLiteral("answer_title"), textOrNull(row.answerTitle)},
            {QStringLiteral("filled"), QJsonArray::fromStringList(row.filled)},
            {QStringLiteral("note"), textOrNull(row.note)},
        });
        ++counts[row.state];
    }
    QJsonObject countObject;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        countObject.insert(it.key(), it.value());
    return QJsonDocument(QJsonObject{{QStringLiteral("sites"), sites}, {QStringLiteral("counts"), countObject}})
        .toJson(QJsonDocument::Compact);
}

// A field holding a comma, quote or line break is quoted, and its quotes are doubled. For example,
// a"b,c becomes "a""b,c". Each record ends with CRLF.
QByteArray csvDocument(const QList<QStringList> &records)
{
    QByteArray out;
    for (const QStringList &record : records) {
        for (int i = 0; i < record.size(); ++i) {
            if (i > 0)
                out += ',';
            QByteArray field = record[i].toUtf8();
            if (field.contains(',') || field.contains('"') || field.contains('\n') || field.contains('\r')) {
                field.replace("\"", "\"\"");
                field = '"' + field + '"';
            }
            out += field;
        }
        out += "\r\n";
    }
    return out;
}

QStringList ledgerReportHeader()
{
    return {QStringLiteral("url"), QStringLiteral("state"), QStringLiteral("changed_at"),
            QStringLiteral("submitted_at"), QStringLiteral("answer_url"), QStringLiteral("answer_title"),
            QStringLiteral("filled"), QStringLiteral("note")};
}

// The filled names are joined with spaces into one cell, matching the header's order.
QStringList ledgerReportRecord(const LedgerSite &row)
{
    return {row.address, row.state, ledgerReportTime(row.changedAt), ledgerReportTime(row.submittedAt),
            row.answerUrl, row.answerTitle, row.filled.join(u' '), row.note};
}

// The first record is written as header cells, and every text is HTML-escaped. pre-wrap keeps the
// line breaks of notes visible.
QByteArray htmlTableDocument(const QString &title, const QList<QStringList> &records)
{
    QString html = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>\n"
                                  "<style>table{border-collapse:collapse}td,th{border:1px solid #999;padding:2px 6px;"
                                  "text-align:left;vertical-align:top;white-space:pre-wrap}</style></head>\n"
                                  "<body><h1>%1</h1>\n<table>\n")
                       .arg(title.toHtmlEscaped());
    for (int r = 0; r < records.size(); ++r) {
        const QString cell = r == 0 ? QStringLiteral("th") : QStringLiteral("td");
        html += QStringLiteral("<tr>");
        for (const QString &field : records[r])
            html += QStringLiteral("<%1>%2</%1>").arg(cell, field.toHtmlEscaped());
        html += QStringLiteral("</tr>\n");
    }
    html += QStringLiteral("</table></body></html>\n");
    return html.toUtf8();
}
