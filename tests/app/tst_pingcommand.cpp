// "rss-submitter ping" as a real process against local ping services and a
// WebSub hub: the JSON, the names sent, the 30-minute rule kept across runs
// in the ledger, and the exit codes.
#include "util/pingserver.h"
#include "util/scratchprogram.h"

#include <QJsonArray>
#include <QTest>
#include <QUrlQuery>

// Runs the built program through ScratchProgram against five local servers: the feed, its hub, and
// three ping services. QtTest runs the slots in declaration order. pingsSkipsAndForces comes first
// and expects real pings rather than skips, so it needs no earlier ping recorded in the ledger.
class TestPingCommand : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void pingsSkipsAndForces();
    void feedInformationNamesTheFeed();
    void unreachableFeedHasNoHub();
    void missingInput();
    void badArguments_data();
    void badArguments();

private:
    // Writes rssetup.ini with the feed URL pointing at m_feed and an empty EMail; extra is
    // appended as further CRLF lines.
    void writeIni(const QByteArray &extra = {});
    // Returns each service's result in list order, then the hub's result last. A missing hub
    // object gives an empty string.
    QStringList results(const QJsonObject &json) const;

    // Scratch folder holding rssetup.ini and pingservers.dat, where the program runs.
    ScratchProgram m_program;
    // Serves /feed.xml, whose atom hub link points at m_hub.
    HttpServer m_feed;
    HttpServer m_hub;
    // m_accepts, m_refuses and m_faults are set up by makePingService in Accept, Refuse and
    // FaultExtended mode.
    HttpServer m_accepts;
    HttpServer m_refuses;
    HttpServer m_faults;
};

void TestPingCommand::initTestCase()
{
    QVERIFY(m_program.setUp(QStringLiteral("rss-submitter-ping-test")));
    for (HttpServer *s : {&m_feed, &m_hub, &m_accepts, &m_refuses, &m_faults})
        QVERIFY(s->start());
    // The title's escaped &lt;news&gt; is expected to reach the ping services decoded, as "Pier
    // <news>".
    m_feed.setPage("/feed.xml",
                   "<rss version='2.0' xmlns:atom='http://www.w3.org/2005/Atom'><channel><title>Pier &lt;news&gt;</title>"
                   "<link>http://pier.test/</link><atom:link rel='hub' href='" + m_hub.url(QStringLiteral("/hub")).toEncoded()
                       + "'/><item/></channel></rss>",
                   "application/rss+xml");
    // The hub answers its path with status 202.
    m_hub.setResponse("/hub", HttpResponse{202, "text/plain", {}, {}, 0, false});
    makePingService(m_accepts, PingServerMode::Accept);
    makePingService(m_refuses, PingServerMode::Refuse);
    makePingService(m_faults, PingServerMode::FaultExtended);
    // Lists the services as refuses, then an empty line, then accepts, then faults, all with CRLF.
    // The test checks that the empty line does not become a service.
    QVERIFY(m_program.write(QStringLiteral("pingservers.dat"),
                            "3\r\n" + m_refuses.url(QStringLiteral("/RPC2")).toEncoded() + "\r\n\r\n"
                                + m_accepts.url(QStringLiteral("/")).toEncoded() + "\r\n"
                                + m_faults.url(QStringLiteral("/xmlrpc")).toEncoded() + "\r\n"));
}

void TestPingCommand::writeIni(const QByteArray &extra)
{
    // Category and an empty EMail are always written; neither Title nor SiteURL is written unless
    // extra supplies them.
    QVERIFY(m_program.write(QStringLiteral("rssetup.ini"),
                            "[RSS]\r\nCategory=News\r\nURL=" + m_feed.url(QStringLiteral("/feed.xml")).toEncoded()
                                + "\r\nEMail=\r\n" + extra));
}

QStringList TestPingCommand::results(const QJsonObject &json) const
{
    QStringList out;
    // Services come first so that the hub's result is always the last element.
    for (const QJsonValue &s : json.value("services").toArray())
        out.append(s.toObject().value("result").toString());
    out.append(json.value("hub").toObject().value("result").toString());
    return out;
}

void TestPingCommand::pingsSkipsAndForces()
{
    writeIni();
    // The first run, with --jobs 2, must actually send pings, because nothing is recorded for
    // these services yet.
    const ProgramRun first = m_program.run({QStringLiteral("ping"), QStringLiteral("--jobs"), QStringLiteral("2")});
    QCOMPARE(first.exitCode, 0);
    QVERIFY2(first.isJson(), first.out.constData());
    const QJsonObject json = first.json();
    // QJsonObject keys come out sorted, which is why every expected key list is in alphabetical
    // order.
    QCOMPARE(json.keys(), (QStringList{"feed", "hub", "services"}));
    QCOMPARE(json.value("feed").toString(), m_feed.url(QStringLiteral("/feed.xml")).toString());
    const QJsonArray services = json.value("services").toArray();
    QCOMPARE(services.size(), 3); // the empty line is no service
    QCOMPARE(services[0].toObject().keys(), (QStringList{"message", "method", "result", "url"}));
    QCOMPARE(services[0].toObject().value("url").toString(), m_refuses.url(QStringLiteral("/RPC2")).toString());
    QCOMPARE(services[1].toObject().value("url").toString(), m_accepts.url(QStringLiteral("/")).toString());
    QCOMPARE(results(json), (QStringList{"refused", "ok", "ok", "ok"}));
    QCOMPARE(services[0].toObject().value("message").toString(), QStringLiteral("Too many pings & too soon"));
    QCOMPARE(services[0].toObject().value("method").toString(), QStringLiteral("weblogUpdates.extendedPing"));
    QCOMPARE(services[2].toObject().value("method").toString(), QStringLiteral("weblogUpdates.ping"));
    const QJsonObject hub = json.value("hub").toObject();
    QCOMPARE(hub.keys(), (QStringList{"message", "result", "url"}));
    QCOMPARE(hub.value("url").toString(), m_hub.url(QStringLiteral("/hub")).toString());

    // Without title and site in rssetup.ini, the feed's own are sent.
    const ReceivedCall call = parseReceivedCall(m_accepts.requests().first().body);
    // The parameters sent are the name, the site URL twice, and the feed URL. Here the name and
    // site come from the feed's channel.
    QCOMPARE(call.params, (QStringList{"Pier <news>", "http://pier.test/", "http://pier.test/",
                                       m_feed.url(QStringLiteral("/feed.xml")).toString()}));
    // The hub receives a form-encoded body whose hub.topic is the feed URL.
    const QUrlQuery publish(QString::fromUtf8(m_hub.requests().first().body));
    QCOMPARE(publish.queryItemValue(QStringLiteral("hub.topic"), QUrl::FullyDecoded),
             m_feed.url(QStringLiteral("/feed.xml")).toString());

    // Run again at once: every service answered, so every one is skipped.
    const int before = int(m_accepts.requests().size() + m_refuses.requests().size() + m_faults.requests().size()
                           + m_hub.requests().size());
    const ProgramRun second = m_program.run({QStringLiteral("ping")});
    QCOMPARE(second.exitCode, 0);
    QCOMPARE(results(second.json()), (QStringList{"skipped", "skipped", "skipped", "skipped"}));
    const QJsonObject skipped = second.json().value("services").toArray().first().toObject();
    // A skipped service has a null method because no call was made; its message tells when it was
    // last pinged.
    QVERIFY(skipped.value("method").isNull());
    QVERIFY2(skipped.value("message").toString().startsWith(QStringLiteral("last pinged 20")),
             qPrintable(skipped.value("message").toString()));
    // All four servers still have the same request count, so the second run made no network
    // request.
    QCOMPARE(int(m_accepts.requests().size() + m_refuses.requests().size() + m_faults.requests().size()
                 + m_hub.requests().size()),
             before);

    // --force sends them all again.
    const ProgramRun forced = m_program.run({QStringLiteral("ping"), QStringLiteral("--force")});
    // --force ignores the 30-minute rule, and the answers are the same as in the first run.
    QCOMPARE(forced.exitCode, 0);
    QCOMPARE(results(forced.json()), (QStringList{"refused", "ok", "ok", "ok"}));
}

void TestPingCommand::feedInformationNamesTheFeed()
{
    // Title and SiteURL from rssetup.ini replace the feed's own values, and the "&" must arrive
    // unescaped.
    writeIni("Title=My & Co\r\nSiteURL=http://my.test/\r\n");
    m_accepts.clearRequests();
    // --timeout is also accepted in its "=" form.
    const ProgramRun run = m_program.run({QStringLiteral("ping"), QStringLiteral("--force"), QStringLiteral("--timeout=5")});
    QCOMPARE(run.exitCode, 0);
    const ReceivedCall call = parseReceivedCall(m_accepts.requests().first().body);
    QCOMPARE(call.params, (QStringList{"My & Co", "http://my.test/", "http://my.test/",
                                       m_feed.url(QStringLiteral("/feed.xml")).toString()}));
}

void TestPingCommand::unreachableFeedHasNoHub()
{
    // /none.xml is not served and this ini holds only a URL, so no hub link and no feed title can
    // be found.
    QVERIFY(m_program.write(QStringLiteral("rssetup.ini"), "[RSS]\r\nURL=" + m_feed.url(QStringLiteral("/none.xml")).toEncoded() + "\r\n"));
    m_accepts.clearRequests();
    const ProgramRun run = m_program.run({QStringLiteral("ping"), QStringLiteral("--force")});
    QCOMPARE(run.exitCode, 0);
    // The hub is null rather than an object, yet the run still exits 0.
    QVERIFY(run.json().value("hub").isNull());
    // Nothing better known: the feed's address is name and site.
    const QString feed = m_feed.url(QStringLiteral("/none.xml")).toString();
    // All four parameters fall back to the feed's address.
    QCOMPARE(parseReceivedCall(m_accepts.requests().first().body).params, (QStringList{feed, feed, feed, feed}));
}

void TestPingCommand::missingInput()
{
    writeIni();
    // The list is renamed away only for this one run. It is put back before any check, because a
    // failing QCOMPARE returns at once and would leave the folder without it for later tests.
    QVERIFY(QFile::rename(m_program.path(QStringLiteral("pingservers.dat")), m_program.path(QStringLiteral("kept.dat"))));
    const ProgramRun noList = m_program.run({QStringLiteral("ping")});
    QVERIFY(QFile::rename(m_program.path(QStringLiteral("kept.dat")), m_program.path(QStringLiteral("pingservers.dat"))));
    // Missing input gives exit code 3, an empty stdout, and the file's name on stderr.
    QCOMPARE(noList.exitCode, 3);
    QVERIFY(noList.out.isEmpty());
    QVERIFY(noList.err.contains("pingservers.dat"));

    QVERIFY(m_program.write(QStringLiteral("rssetup.ini"), "[RSS]\r\nURL=http://\r\n"));
    const ProgramRun noFeed = m_program.run({QStringLiteral("ping")});
    QCOMPARE(noFeed.exitCode, 3);
    QVERIFY(noFeed.out.isEmpty());
    QVERIFY(noFeed.err.contains("No feed URL"));
}

void TestPingCommand::badArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Each row must be rejected before any ping is sent.
    QTest::newRow("jobs zero") << QStringList{"--jobs", "0"};
    QTest::newRow("jobs not a number") << QStringList{"--jobs=many"};
    QTest::newRow("timeout negative") << QStringList{"--timeout", "-1"};
    QTest::newRow("positional") << QStringList{"http://a.test/"};
    QTest::newRow("unknown option") << QStringList{"--quiet"};
}

void TestPingCommand::badArguments()
{
    QFETCH(QStringList, arguments);
    writeIni();
    m_accepts.clearRequests();
    const ProgramRun run = m_program.run(QStringList{QStringLiteral("ping")} + arguments);
    // Bad arguments give exit code 2 and the usage text on stderr, and m_accepts receives nothing.
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.out.isEmpty());
    QVERIFY(run.err.contains("Usage: rss-submitter ping [options]"));
    QVERIFY(m_accepts.requests().isEmpty());
}

QTEST_GUILESS_MAIN(TestPingCommand)
#include "tst_pingcommand.moc"
