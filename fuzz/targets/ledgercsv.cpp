// The ledger report as CSV: any texts the ledger holds (answer titles come
// from the sites' pages) make a document that an RFC 4180 reader splits back
// into exactly the same records.
#include "fuzzcheck.h"
#include "targets.h"

#include "submit/ledger/ledgerreport.h"

namespace {

// An RFC 4180 reader, independent of the writer: fields separated by commas,
// records ended by CR LF, quoted fields with doubled quotes.
bool readCsv(const QByteArray &csv, QList<QStringList> *records)
{
    QStringList record;
    QByteArray field;
    qsizetype i = 0;
    const qsizetype n = csv.size();
    while (i < n) {
        field.clear();
        if (csv.at(i) == '"') {
            ++i;
            for (;;) {
                if (i >= n)
                    return false; // unterminated quote
                if (csv.at(i) == '"') {
                    if (i + 1 < n && csv.at(i + 1) == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += csv.at(i++);
            }
        } else {
            while (i < n && csv.at(i) != ',' && csv.at(i) != '\r' && csv.at(i) != '\n') {
                if (csv.at(i) == '"')
                    return false; // a quote inside an unquoted field
                field += csv.at(i++);
            }
        }
        record.append(QString::fromUtf8(field));
        if (i < n && csv.at(i) == ',') {
            ++i;
            if (i == n)
                return false;
            continue;
        }
        if (i + 1 < n && csv.at(i) == '\r' && csv.at(i + 1) == '\n') {
            i += 2;
            records->append(record);
            record.clear();
            continue;
        }
        return false; // a record must end with CR LF
    }
    return record.isEmpty();
}

} // namespace

namespace fuzz {

void ledgerCsv(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // Records split by 0x02, fields by 0x01; every record has a field.
    QList<QStringList> records;
    for (const QByteArray &line : bytes.split('\x02')) {
        QStringList record;
        for (const QByteArray &field : line.split('\x01'))
            record.append(QString::fromUtf8(field));
        records.append(record);
    }
    const QByteArray csv = csvDocument(records);
    QList<QStringList> back;
    FUZZ_CHECK(readCsv(csv, &back), show(csv));
    FUZZ_CHECK(back == records, show(csv));

    // A ledger row with these texts, as the report writes it.
    LedgerSite site;
    const QStringList &texts = records.first();
    const auto text = [&texts](int i) { return i < texts.size() ? texts[i] : QString(); };
    site.address = text(0);
    site.state = text(1);
    site.answerUrl = text(2);
    site.answerTitle = text(3);
    site.filled = records.size() > 1 ? records[1] : QStringList();
    site.note = text(4);
    const QStringList header = ledgerReportHeader();
    const QStringList row = ledgerReportRecord(site);
    FUZZ_CHECK(row.size() == header.size(), QString::number(row.size()));
    QList<QStringList> report;
    FUZZ_CHECK(readCsv(csvDocument({ header, row }), &report), show(csvDocument({ header, row })));
    FUZZ_CHECK(report == QList<QStringList>({ header, row }), show(csvDocument({ header, row })));
}

} // namespace fuzz
