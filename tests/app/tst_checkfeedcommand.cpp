// "rss-submitter check-feed" as a real process against local servers: its
// JSON and its exit codes.
#include "util/httpserver.h"
#include "util/scratchprogram.h"
#include "util/trickleserver.h"

#include <QJsonArray>
#include <QTest>

class TestCheckFeedCommand : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void results_data();
    void results();
    void storedUrlIsTheDefault();
    void noUrlAnywhere();
    void badArguments_data();
    void badArguments();
    void timeoutOption();
    void unreachable();

private:
    ScratchProgram m_program;
    HttpServer m_server;
};

namespace {
const QByteArray GoodFeed = "<?xml version='1.0' encoding='utf-8'?><feed xmlns='http://www.w3.org/2005/Atom'>"
                            "<title>Quay notes</title><subtitle>Boats</subtitle>"
                            "<link rel='alternate' href='http://quay.test/'/><link rel='hub' href='http://hub.quay.test/'/>"
                            "<link rel='self' href='http://quay.test/atom.xml'/>"
                            "<entry><link href='http://quay.test/1'/><updated>2026-12-01T11:00:00+01:00</updated></entry>"
                            "</feed>";

QStringList problemTexts(const QJsonObject &json, const QString &severity)
{
    QStringList out;
    for (const QJsonValue &p : json.value("problems").toArray()) {
        if (p.toObject().value("severity").toString() == severity)
            out.append(p.toObject().value("text").toString());
    }
    return out;
}
} // namespace

void TestCheckFeedCommand::initTestCase()
{
    QVERIFY(m_program.setUp(QStringLiteral("rss-submitter-checkfeed-test")));
    QVERIFY(m_server.start());
    m_server.setPage("/atom.xml", GoodFeed, "application/atom+xml");
    m_server.setPage("/empty.xml", "<rss version='2.0'><channel><title>Nothing yet</title></channel></rss>", "text/xml");
    m_server.setPage("/broken.xml", "<rss version='2.0'>\n<channel><title>Oops</title>\n</rss>", "text/xml");
    m_server.setPage("/page.html", "<html><head><link rel='alternate' type='application/rss+xml' href='/rss.xml'></head></html>");
    HttpResponse gone;
    gone.status = 410;
    m_server.setResponse("/gone.xml", gone);
}

void TestCheckFeedCommand::results_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("error"); // fragment of the first error, empty for none

    QTest::newRow("usable feed") << "/atom.xml" << 0 << true << "";
    QTest::newRow("warnings only") << "/empty.xml" << 0 << true << "";
    QTest::newRow("not well-formed") << "/broken.xml" << 1 << false << "(line 3, column";
    QTest::newRow("HTML page") << "/page.html" << 1 << false << "HTML page";
    QTest::newRow("HTTP error") << "/gone.xml" << 3 << false << "HTTP status 410";
}

void TestCheckFeedCommand::results()
{
    QFETCH(QString, path);
    QFETCH(int, exitCode);
    QFETCH(bool, ok);
    QFETCH(QString, error);

    const QString url = m_server.url(path).toString();
    const ProgramRun run = m_program.run({QStringLiteral("check-feed"), url});
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.isJson(), run.out.constData());
    const QJsonObject json = run.json();
    QCOMPARE(json.keys(), (QStringList{"alternates", "description", "final_url", "format", "hub", "items", "link",
                                       "newest", "ok", "problems", "self", "title", "url"}));
    QCOMPARE(json.value("url").toString(), url);
    QCOMPARE(json.value("ok").toBool(), ok);
    const QStringList errors = problemTexts(json, QStringLiteral("error"));
    if (error.isEmpty())
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'|')));
    else
        QVERIFY2(!errors.isEmpty() && errors.first().contains(error), qPrintable(errors.join(u'|')));

    if (path == QLatin1String("/atom.xml")) {
        QCOMPARE(json.value("final_url").toString(), url);
        QCOMPARE(json.value("format").toString(), QStringLiteral("Atom 1.0"));
        QCOMPARE(json.value("title").toString(), QStringLiteral("Quay notes"));
        QCOMPARE(json.value("link").toString(), QStringLiteral("http://quay.test/"));
        QCOMPARE(json.value("description").toString(), QStringLiteral("Boats"));
        QCOMPARE(json.value("items").toInt(), 1);
        QCOMPARE(json.value("newest").toString(), QStringLiteral("2026-12-01T10:00:00Z"));
        QCOMPARE(json.value("hub").toString(), QStringLiteral("http://hub.quay.test/"));
        QCOMPARE(json.value("self").toString(), QStringLiteral("http://quay.test/atom.xml"));
        QCOMPARE(json.value("problems").toArray().size(), 0);
    } else if (path == QLatin1String("/empty.xml")) {
        QCOMPARE(problemTexts(json, QStringLiteral("warning")),
                 (QStringList{"The feed has no site link", "The feed has no items"}));
        QVERIFY(json.value("newest").isNull());
        QVERIFY(json.value("description").isNull());
        QCOMPARE(json.value("format").toString(), QStringLiteral("RSS 2.0"));
    } else if (path == QLatin1String("/page.html")) {
        QCOMPARE(json.value("alternates").toArray().first().toString(), m_server.url(QStringLiteral("/rss.xml")).toString());
        QVERIFY(json.value("format").isNull());
    } else if (path == QLatin1String("/gone.xml")) {
        QVERIFY(json.value("format").isNull());
        QVERIFY(json.value("title").isNull());
        QCOMPARE(json.value("items").toInt(), 0);
        QVERIFY(run.err.contains("HTTP status 410"));
    }
}

void TestCheckFeedCommand::storedUrlIsTheDefault()
{
    const QString url = m_server.url(QStringLiteral("/atom.xml")).toString();
    QVERIFY(m_program.write(QStringLiteral("rssetup.ini"), "[RSS]\r\nCategory=News\r\nURL=" + url.toUtf8() + "\r\nEMail=\r\n"));
    const ProgramRun run = m_program.run({QStringLiteral("check-feed")});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.json().value("url").toString(), url);
    QCOMPARE(run.json().value("title").toString(), QStringLiteral("Quay notes"));

    // A stored address that is no web address is known, so the JSON says why.
    QVERIFY(m_program.write(QStringLiteral("rssetup.ini"), "[RSS]\r\nURL=ftp://files.test/feed.xml\r\n"));
    const ProgramRun bad = m_program.run({QStringLiteral("check-feed")});
    QCOMPARE(bad.exitCode, 3);
    QCOMPARE(bad.json().value("ok").toBool(true), false);
    QCOMPARE(problemTexts(bad.json(), QStringLiteral("error")).size(), 1);
}

void TestCheckFeedCommand::noUrlAnywhere()
{
    for (const QByteArray &ini : {QByteArray(), QByteArray("[RSS]\r\nURL=http://\r\n")}) {
        QFile::remove(m_program.path(QStringLiteral("rssetup.ini")));
        if (!ini.isEmpty())
            QVERIFY(m_program.write(QStringLiteral("rssetup.ini"), ini));
        const ProgramRun run = m_program.run({QStringLiteral("check-feed")});
        QCOMPARE(run.exitCode, 3);
        QVERIFY(run.out.isEmpty());
        QVERIFY(run.err.contains("No feed URL"));
    }
}

void TestCheckFeedCommand::badArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("two URLs") << QStringList{"http://a.test/", "http://b.test/"};
    QTest::newRow("unknown option") << QStringList{"--fast"};
    QTest::newRow("timeout not a number") << QStringList{"http://a.test/", "--timeout", "soon"};
    QTest::newRow("timeout zero") << QStringList{"http://a.test/", "--timeout=0"};
    QTest::newRow("timeout without value") << QStringList{"http://a.test/", "--timeout"};
    QTest::newRow("not a web address") << QStringList{"ftp://a.test/feed"};
}

void TestCheckFeedCommand::badArguments()
{
    QFETCH(QStringList, arguments);
    const ProgramRun run = m_program.run(QStringList{QStringLiteral("check-feed")} + arguments);
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.out.isEmpty());
    QVERIFY(run.err.contains("Usage: rss-submitter check-feed [options] [URL]"));
}

void TestCheckFeedCommand::timeoutOption()
{
    TrickleServer slow(100000, 20);
    QVERIFY(slow.start());
    const ProgramRun run = m_program.run({QStringLiteral("check-feed"), slow.url(QStringLiteral("/feed.xml")).toString(),
                                          QStringLiteral("--timeout"), QStringLiteral("1")});
    QCOMPARE(run.exitCode, 3);
    QCOMPARE(run.json().value("ok").toBool(true), false);
    QCOMPARE(problemTexts(run.json(), QStringLiteral("error")), QStringList{"No complete answer within 1 s"});
}

void TestCheckFeedCommand::unreachable()
{
    QString url;
    {
        HttpServer gone;
        QVERIFY(gone.start());
        url = gone.url(QStringLiteral("/feed.xml")).toString();
    }
    const ProgramRun run = m_program.run({QStringLiteral("check-feed"), url});
    QCOMPARE(run.exitCode, 3);
    const QJsonObject json = run.json();
    QCOMPARE(json.value("url").toString(), url);
    QVERIFY(json.value("final_url").isNull());
    QCOMPARE(json.value("ok").toBool(true), false);
    const QStringList errors = problemTexts(json, QStringLiteral("error"));
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().startsWith(QStringLiteral("Not reachable: ")), qPrintable(errors.first()));
    QVERIFY(run.err.contains("Not reachable"));
}

QTEST_GUILESS_MAIN(TestCheckFeedCommand)
#include "tst_checkfeedcommand.moc"
