// Dates as feeds write them, read by our own parsers.
#include "submit/feed/feeddate.h"

#include <QTest>

// Runs the RFC 822 and RFC 3339 date readers over written dates. Each result is turned into ISO
// 8601 UTC by isoUtc and compared with the expected text.
class TestFeedDate : public QObject
{
    Q_OBJECT
private slots:
    void rfc822_data();
    void rfc822();
    void rfc822Rejects_data();
    void rfc822Rejects();
    void rfc3339_data();
    void rfc3339();
    void isoUtcIsZulu();
};

void TestFeedDate::rfc822_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("utc");         // expected, ISO 8601 UTC
    QTest::addColumn<bool>("weekdayWarning");
    QTest::addColumn<bool>("qtRejects");      // Qt's RFC 2822 reader gives nothing

    // Most rows name 10:00 UTC on 1 December 2026, each written a different way, so a misread zone
    // or field shows up as a different time.
    QTest::newRow("gmt") << "Tue, 01 Dec 2026 10:00:00 GMT" << "2026-12-01T10:00:00Z" << false << false;
    QTest::newRow("ut") << "Tue, 01 Dec 2026 10:00:00 UT" << "2026-12-01T10:00:00Z" << false << true;
    QTest::newRow("utc") << "Tue, 01 Dec 2026 10:00:00 UTC" << "2026-12-01T10:00:00Z" << false << true;
    QTest::newRow("z") << "01 Dec 2026 10:00:00 Z" << "2026-12-01T10:00:00Z" << false << true;
    // Named US zones are fixed offsets. EST is -5 h, so 05:00 EST is 10:00Z; each daylight form is
    // one hour less behind, so 06:00 EDT is also 10:00Z.
    QTest::newRow("est") << "Tue, 01 Dec 2026 05:00:00 EST" << "2026-12-01T10:00:00Z" << false << true;
    QTest::newRow("edt") << "Wed, 01 Jul 2026 06:00:00 EDT" << "2026-07-01T10:00:00Z" << false << true;
    QTest::newRow("cst") << "Tue, 01 Dec 2026 04:00:00 CST" << "2026-12-01T10:00:00Z" << false << true;
    QTest::newRow("cdt") << "Tue, 01 Dec 2026 05:00:00 CDT" << "2026-12-01T10:00:00Z" << false << true;
    QTest::newRow("mst") << "Tue, 01 Dec 2026 03:00:00 MST" << "2026-12-01T10:00:00Z" << false << true;
    QTest::newRow("mdt") << "Tue, 01 Dec 2026 04:00:00 MDT" << "2026-12-01T10:00:00Z" << false << true;
    QTest::newRow("pst") << "Tue, 01 Dec 2026 02:00:00 PST" << "2026-12-01T10:00:00Z" << false << true;
    QTest::newRow("pdt") << "Tue, 01 Dec 2026 03:00:00 PDT" << "2026-12-01T10:00:00Z" << false << true;
    // The offset is subtracted: 11:30 minus 1 h 30 min is 10:00Z.
    QTest::newRow("plus offset") << "Tue, 01 Dec 2026 11:30:00 +0130" << "2026-12-01T10:00:00Z" << false << false;
    // A negative offset is added: 22:00 on 30 Nov plus 12 h is 10:00 on 1 Dec, so the date moves
    // too.
    QTest::newRow("minus offset crosses the day") << "Mon, 30 Nov 2026 22:00:00 -1200" << "2026-12-01T10:00:00Z" << false << false;
    QTest::newRow("no weekday") << "01 Dec 2026 10:00:00 GMT" << "2026-12-01T10:00:00Z" << false << false;
    QTest::newRow("no seconds") << "Tue, 01 Dec 2026 10:00 GMT" << "2026-12-01T10:00:00Z" << false << false;
    QTest::newRow("one-digit day") << "Tue, 1 Dec 2026 10:00:00 GMT" << "2026-12-01T10:00:00Z" << false << false;
    // Two-digit years: 26 reads as 2026 and 99 as 1999.
    QTest::newRow("two-digit year") << "Tue, 01 Dec 26 10:00:00 GMT" << "2026-12-01T10:00:00Z" << false << false;
    QTest::newRow("two-digit year of the last century") << "Fri, 01 Jan 99 00:00:00 GMT" << "1999-01-01T00:00:00Z" << false << false;
    QTest::newRow("full month and weekday names") << "Tuesday, 01 December 2026 10:00:00 GMT" << "2026-12-01T10:00:00Z" << false << true;
    QTest::newRow("lower case, extra blanks") << "  tue,  01 dec 2026   10:00:00 gmt " << "2026-12-01T10:00:00Z" << false << true;
    QTest::newRow("no comma after the weekday") << "Tue 01 Dec 2026 10:00:00 GMT" << "2026-12-01T10:00:00Z" << false << true;
    // A missing zone does not reject the date; the time is taken as UTC.
    QTest::newRow("no zone reads as UTC") << "Tue, 01 Dec 2026 10:00:00" << "2026-12-01T10:00:00Z" << false << false;
    // A parenthesised comment after the offset is skipped; the -0500 offset alone gives 10:00Z.
    QTest::newRow("zone comment") << "Tue, 01 Dec 2026 05:00:00 -0500 (EST)" << "2026-12-01T10:00:00Z" << false << false;
    QTest::newRow("leap day") << "Tue, 29 Feb 2028 10:00:00 GMT" << "2028-02-29T10:00:00Z" << false << false;
    // 1 Dec 2026 is a Tuesday, so Mon still parses to the right instant but leaves a warning that
    // names the weekday.
    QTest::newRow("wrong weekday warns") << "Mon, 01 Dec 2026 10:00:00 GMT" << "2026-12-01T10:00:00Z" << true << true;
    // The weekday is that of the date as written, before the zone applies.
    QTest::newRow("weekday of the written date") << "Mon, 30 Nov 2026 22:00:00 -1200" << "2026-12-01T10:00:00Z" << false << false;
}

void TestFeedDate::rfc822()
{
    QFETCH(QString, text);
    QFETCH(QString, utc);
    QFETCH(bool, weekdayWarning);
    QFETCH(bool, qtRejects);

    // A FeedDate holds the UTC instant and a warning text, and it stays valid even when a warning
    // is set.
    const FeedDate date = parseRfc822Date(text);
    QVERIFY2(date.isValid(), qPrintable(text));
    QCOMPARE(isoUtc(date.utc), utc);
    // Only the wrong-weekday row may leave a warning; every other accepted form must parse
    // silently.
    QCOMPARE(!date.warning.isEmpty(), weekdayWarning);
    if (weekdayWarning)
        QVERIFY2(date.warning.contains(QStringLiteral("weekday")), qPrintable(date.warning));
    // Where Qt's own reader fails, ours is what makes the date readable.
    if (qtRejects)
        QVERIFY(!QDateTime::fromString(text, Qt::RFC2822Date).isValid());
}

// Each row must give an invalid FeedDate: out-of-range fields, impossible calendar days, unknown
// names and leftover text are all refused.
void TestFeedDate::rfc822Rejects_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("words") << "yesterday at noon";
    QTest::newRow("unknown zone") << "Tue, 01 Dec 2026 10:00:00 XYZ";
    // Single-letter zones are refused except Z, which the z row accepts as UTC.
    QTest::newRow("military zone other than Z") << "Tue, 01 Dec 2026 10:00:00 A";
    // 31 Nov and 29 Feb 2026 do not exist; 29 Feb 2028 in the leap day row does.
    QTest::newRow("no such day") << "31 Nov 2026 10:00:00 GMT";
    QTest::newRow("not a leap year") << "29 Feb 2026 10:00:00 GMT";
    QTest::newRow("hour 24") << "01 Dec 2026 24:00:00 GMT";
    QTest::newRow("minute 60") << "01 Dec 2026 10:60:00 GMT";
    // A three-digit year is refused, though two and four digits are read.
    QTest::newRow("three-digit year") << "01 Dec 026 10:00:00 GMT";
    QTest::newRow("bad offset") << "01 Dec 2026 10:00:00 +2500";
    QTest::newRow("unknown month") << "01 Dez 2026 10:00:00 GMT";
    QTest::newRow("no time") << "01 Dec 2026";
    // Text after the zone makes the whole date invalid rather than being ignored.
    QTest::newRow("trailing words") << "01 Dec 2026 10:00:00 GMT and more";
}

void TestFeedDate::rfc822Rejects()
{
    QFETCH(QString, text);
    QVERIFY(!parseRfc822Date(text).isValid());
}

// shortForms switches on the shorter forms the W3C profile allows: minutes without seconds, and a
// bare date. Without it those rows are refused.
void TestFeedDate::rfc3339_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("shortForms");
    QTest::addColumn<QString>("utc"); // empty: rejected

    QTest::newRow("zulu") << "2026-12-01T10:00:00Z" << false << "2026-12-01T10:00:00Z";
    QTest::newRow("lower-case t and z") << "2026-12-01t10:00:00z" << false << "2026-12-01T10:00:00Z";
    QTest::newRow("offset") << "2026-12-01T12:00:00+02:00" << false << "2026-12-01T10:00:00Z";
    // The negative offset is added: 23:00 on 30 Nov plus 11 h is 10:00 on 1 Dec.
    QTest::newRow("negative offset over midnight") << "2026-11-30T23:00:00-11:00" << false << "2026-12-01T10:00:00Z";
    // Fractional seconds are accepted, but isoUtc shows whole seconds only.
    QTest::newRow("fraction") << "2026-12-01T10:00:00.123456Z" << false << "2026-12-01T10:00:00Z";
    QTest::newRow("space separator") << "2026-12-01 10:00:00Z" << false << "2026-12-01T10:00:00Z";
    // Second 60 is accepted and reported as 59.
    QTest::newRow("leap second") << "2016-12-31T23:59:60Z" << false << "2016-12-31T23:59:59Z";
    QTest::newRow("no zone") << "2026-12-01T10:00:00" << false << "";
    QTest::newRow("no seconds, strict") << "2026-12-01T10:00Z" << false << "";
    QTest::newRow("no seconds, W3C") << "2026-12-01T10:00Z" << true << "2026-12-01T10:00:00Z";
    QTest::newRow("date only, strict") << "2026-12-01" << false << "";
    // A bare date reads as midnight UTC.
    QTest::newRow("date only, W3C") << "2026-12-01" << true << "2026-12-01T00:00:00Z";
    QTest::newRow("month 13") << "2026-13-01T10:00:00Z" << false << "";
    QTest::newRow("30 February") << "2026-02-30T10:00:00Z" << false << "";
    // The offset needs its colon; +0200, as in e-mail dates, is refused.
    QTest::newRow("offset without colon") << "2026-12-01T10:00:00+0200" << false << "";
    QTest::newRow("e-mail date") << "Tue, 01 Dec 2026 10:00:00 GMT" << true << "";
    // A dot must be followed by digits.
    QTest::newRow("empty fraction") << "2026-12-01T10:00:00.Z" << false << "";
}

void TestFeedDate::rfc3339()
{
    QFETCH(QString, text);
    QFETCH(bool, shortForms);
    QFETCH(QString, utc);
    const FeedDate date = parseRfc3339Date(text, shortForms);
    // An empty utc column means the text must be refused.
    QCOMPARE(date.isValid(), !utc.isEmpty());
    if (date.isValid())
        QCOMPARE(isoUtc(date.utc), utc);
}

void TestFeedDate::isoUtcIsZulu()
{
    // An offset of 7200 s is +2 h, so 12:00 local is 10:00Z.
    const QDateTime local(QDate(2026, 12, 1), QTime(12, 0), Qt::OffsetFromUTC, 7200);
    QCOMPARE(isoUtc(local), QStringLiteral("2026-12-01T10:00:00Z"));
    // An invalid QDateTime gives an empty string.
    QCOMPARE(isoUtc(QDateTime()), QString());
}

QTEST_GUILESS_MAIN(TestFeedDate)
#include "tst_feeddate.moc"
