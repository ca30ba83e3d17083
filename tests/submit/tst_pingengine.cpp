// The ping engine against real local XML-RPC services and a WebSub hub.
#include "submit/ping/pingengine.h"

#include "util/pingserver.h"

#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <memory>

using namespace std::chrono_literals;

// Each test drives a PingEngine with a fixed clock, m_now, and a history, m_history, that belong
// to the test object and are never reset between slots. Tests move m_now to simulate time passing
// between runs.
class TestPingEngine : public QObject
{
    Q_OBJECT
private slots:
    void serviceResults_data();
    void serviceResults();
    void hubPublish_data();
    void hubPublish();
    void thirtyMinuteRule();
    void jobsLimitAndCancel();
    void resultsInFileOrder();
    void unusableAddress();

private:
    // Creates a local HTTP server with a ping service. The server stays in m_servers even when
    // start fails, so it lives until the test object is destroyed. Callers must check for the null
    // return.
    HttpServer *service(PingServerMode mode, int delayMs = 0);
    // Succeeds only if finished fires exactly once within 60 s and the engine no longer reports
    // running afterwards. A second finished signal or a hang both fail the check.
    bool runToEnd(PingEngine &engine, const QStringList &services, const PingTarget &target, bool force = false);

    // Owns every server made by service(), so pointers handed out stay valid across slots.
    std::vector<std::unique_ptr<HttpServer>> m_servers;
    // Injected as the engine's clock through a lambda. The engine reads it when it records and
    // compares ping times.
    QDateTime m_now = QDateTime(QDate(2026, 12, 13), QTime(9, 0), Qt::UTC);
    // Shared by all slots. Only the distinct server URLs keep one slot's records from affecting
    // another's 30-minute checks.
    MemoryPingHistory m_history;
};

namespace {
// The ampersand in the name has to survive XML escaping, because serviceResults compares the
// parsed call parameters with Target.name exactly.
const PingTarget Target{QStringLiteral("Tide & Time"), QStringLiteral("http://tide.test/"), {},
                        {}};

// The feed URL's query holds '&', which has to survive both the XML-RPC body and the hub's form
// encoding. An empty hub means no hub job is run.
PingTarget target(const QString &hub = {})
{
    PingTarget t = Target;
    t.feedUrl = QStringLiteral("http://tide.test/feed.xml?x=1&y=2");
    t.hub = hub;
    return t;
}
} // namespace

HttpServer *TestPingEngine::service(PingServerMode mode, int delayMs)
{
    m_servers.push_back(std::make_unique<HttpServer>());
    HttpServer *server = m_servers.back().get();
    // The failed server is still kept in m_servers; only the null return signals the failure.
    if (!server->start())
        return nullptr;
    makePingService(*server, mode, delayMs);
    return server;
}

bool TestPingEngine::runToEnd(PingEngine &engine, const QStringList &services, const PingTarget &t, bool force)
{
    QSignalSpy finished(&engine, &PingEngine::finished);
    engine.start(services, t, force);
    // A timeout or a duplicate finished signal both count as failure here.
    return finished.wait(60000) && finished.size() == 1 && !engine.isRunning();
}

void TestPingEngine::serviceResults_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("message"); // a fragment
    QTest::addColumn<QStringList>("calls"); // methods the service received

    const QString ext = ExtendedPingMethod;
    const QString plain = PingMethod;
    // Each row gives the server mode, the expected state name, the method of the final call, a
    // fragment of the result message, and the methods the server saw, in order.
    QTest::newRow("accepts") << int(PingServerMode::Accept) << "ok" << ext << "Thanks for the ping." << QStringList{ext};
    QTest::newRow("refuses with a message") << int(PingServerMode::Refuse) << "refused" << ext
                                            << "Too many pings & too soon" << QStringList{ext};
    // The fault to the extended call makes the engine retry with the plain method, and that retry
    // succeeds.
    QTest::newRow("fault to extendedPing") << int(PingServerMode::FaultExtended) << "ok" << plain << "Pinged (plain)"
                                           << QStringList{ext, plain};
    QTest::newRow("fault to both") << int(PingServerMode::FaultAll) << "error" << plain << "fault 4: Feed is banned"
                                   << QStringList{ext, plain};
    QTest::newRow("garbage") << int(PingServerMode::Garbage) << "error" << ext << "not an XML-RPC answer"
                             << QStringList{ext};
    QTest::newRow("wrong shape") << int(PingServerMode::WrongShape) << "error" << ext << "not a ping answer"
                                 << QStringList{ext};
    QTest::newRow("HTTP 500") << int(PingServerMode::ServerError) << "error" << ext << "HTTP status 500"
                              << QStringList{ext};
    // The 0.8 s in the message follows the 800 ms timeout set below for this mode.
    QTest::newRow("never answers") << int(PingServerMode::NeverAnswer) << "timeout" << ext << "no answer within 0.8 s"
                                   << QStringList{ext};
}

void TestPingEngine::serviceResults()
{
    QFETCH(int, mode);
    QFETCH(QString, state);
    QFETCH(QString, method);
    QFETCH(QString, message);
    QFETCH(QStringList, calls);

    HttpServer *server = service(PingServerMode(mode));
    QVERIFY(server);
    PingEngine engine(&m_history, [this] { return m_now; });
    // Only the silent service is meant to reach its deadline; the others get
    // time to spare on a busy machine.
    engine.setTimeout(PingServerMode(mode) == PingServerMode::NeverAnswer ? 800ms : 60s);
    // The same string serves as the key in the result list and in the history.
    const QString url = server->url(QStringLiteral("/RPC2")).toString();
    QVERIFY(runToEnd(engine, {url}, target()));

    // Only one service was given, so its result is at index 0.
    const PingServiceResult r = engine.services().at(0);
    QCOMPARE(r.url, url);
    QCOMPARE(pingStateName(r.state), state);
    QCOMPARE(r.method, method);
    QVERIFY2(r.message.contains(message), qPrintable(r.message));
    QCOMPARE(engine.done(), 1);
    // target() was called without a hub, so no hub result exists.
    QVERIFY(!engine.hub());

    QStringList received;
    for (const HttpRequest &request : server->requestsFor("/RPC2")) {
        QCOMPARE(request.headers.value("content-type"), QByteArray("text/xml"));
        const ReceivedCall call = parseReceivedCall(request.body);
        received.append(call.method);
        // The extended call sends name, site, site, feed URL; the plain call sends only name and
        // site.
        if (call.method == ExtendedPingMethod)
            QCOMPARE(call.params, (QStringList{Target.name, Target.site, Target.site, target().feedUrl}));
        else
            QCOMPARE(call.params, (QStringList{Target.name, Target.site}));
    }
    // Order matters: for the fault modes the extended call must come before the plain one.
    QCOMPARE(received, calls);

    // Kept for the 30-minute rule, whatever the result.
    const std::optional<PingHistoryEntry> kept = m_history.lastPing(url);
    QVERIFY(kept);
    QCOMPARE(kept->result, state);
    QCOMPARE(kept->method, method);
    QCOMPARE(kept->message, r.message);
    // The record carries the clock value at the time of the run, not the wall time.
    QCOMPARE(kept->at, m_now);
}

void TestPingEngine::hubPublish_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("message");
    // Both the 204 and the 400 status are carried into the hub message.
    QTest::newRow("accepted") << 204 << "ok" << "HTTP status 204";
    QTest::newRow("refused") << 400 << "error" << "HTTP status 400";
}

void TestPingEngine::hubPublish()
{
    QFETCH(int, status);
    QFETCH(QString, state);
    QFETCH(QString, message);

    HttpServer hub;
    QVERIFY(hub.start());
    HttpResponse answer;
    answer.status = status;
    // A body is set only for refusals, so the check below can require the hub's text in the error
    // message.
    answer.body = status >= 400 ? QByteArray("hub.topic not allowed") : QByteArray();
    hub.setResponse("/hub", answer);
    HttpServer *ping = service(PingServerMode::Accept);

    PingEngine engine(&m_history, [this] { return m_now; });
    const QString hubUrl = hub.url(QStringLiteral("/hub")).toString();
    // One ping service plus the hub gives two jobs in total.
    QVERIFY(runToEnd(engine, {ping->url().toString()}, target(hubUrl)));

    QCOMPARE(hub.requestsFor("/hub").size(), 1);
    const HttpRequest publish = hub.requestsFor("/hub").first();
    QCOMPARE(publish.method, QByteArray("POST"));
    QCOMPARE(publish.headers.value("content-type"), QByteArray("application/x-www-form-urlencoded"));
    // Decoding the form only gives back the full feed URL if its '?' and '&' were percent-encoded
    // in the body.
    const QUrlQuery form(QString::fromUtf8(publish.body));
    QCOMPARE(form.queryItemValue(QStringLiteral("hub.mode"), QUrl::FullyDecoded), QStringLiteral("publish"));
    QCOMPARE(form.queryItemValue(QStringLiteral("hub.url"), QUrl::FullyDecoded), target().feedUrl);
    QCOMPARE(form.queryItemValue(QStringLiteral("hub.topic"), QUrl::FullyDecoded), target().feedUrl);

    QVERIFY(engine.hub());
    QCOMPARE(engine.hub()->url, hubUrl);
    QCOMPARE(pingStateName(engine.hub()->state), state);
    QVERIFY2(engine.hub()->message.startsWith(message), qPrintable(engine.hub()->message));
    if (status >= 400)
        QVERIFY2(engine.hub()->message.contains(QStringLiteral("hub.topic not allowed")), qPrintable(engine.hub()->message));
    // The hub counts as one job in both done and total.
    QCOMPARE(engine.done(), 2);
    QCOMPARE(engine.total(), 2);
    // The hub's result is recorded under the hub URL, so the 30-minute rule applies to it too.
    QCOMPARE(m_history.lastPing(hubUrl)->result, state);
}

void TestPingEngine::thirtyMinuteRule()
{
    HttpServer *accepts = service(PingServerMode::Accept);
    HttpServer *refuses = service(PingServerMode::Refuse);
    HttpServer *fails = service(PingServerMode::ServerError);
    HttpServer hub;
    QVERIFY(hub.start());
    // A 202 from the hub also counts as ok.
    hub.setResponse("/hub", HttpResponse{202, "text/plain", {}, {}, 0, false});
    const QStringList services{accepts->url().toString(), refuses->url().toString(), fails->url().toString()};
    const PingTarget t = target(hub.url(QStringLiteral("/hub")).toString());
    // Request counts per server, with the hub last, matching the order in states().
    auto sent = [&] {
        return QList<qsizetype>{accepts->requests().size(), refuses->requests().size(), fails->requests().size(),
                                hub.requests().size()};
    };
    // Lists service states in input order, then the hub. This relies on the target having a hub,
    // since hub() is dereferenced.
    auto states = [](const PingEngine &e) {
        QStringList out;
        for (const PingServiceResult &r : e.services())
            out.append(pingStateName(r.state));
        out.append(pingStateName(e.hub()->state));
        return out;
    };

    PingEngine engine(&m_history, [this] { return m_now; });
    QVERIFY(runToEnd(engine, services, t));
    QCOMPARE(states(engine), (QStringList{"ok", "refused", "error", "ok"}));
    QCOMPARE(sent(), (QList<qsizetype>{1, 1, 1, 1}));
    const QDateTime first = m_now;

    // 29 minutes later: only the failed one is tried again.
    m_now = first.addSecs(29 * 60);
    QVERIFY(runToEnd(engine, services, t));
    // Ok and refused results both count as a ping and are skipped; the error result does not
    // count, so only that service is asked again.
    QCOMPARE(states(engine), (QStringList{"skipped", "skipped", "error", "skipped"}));
    QCOMPARE(sent(), (QList<qsizetype>{1, 1, 2, 1}));
    // A skipped entry reports the time and result of the earlier ping, and its method stays empty.
    QCOMPARE(engine.services().at(0).message, QStringLiteral("last pinged 2026-12-13T09:00:00Z (ok)"));
    QCOMPARE(engine.services().at(1).message, QStringLiteral("last pinged 2026-12-13T09:00:00Z (refused)"));
    QVERIFY(engine.services().at(0).method.isEmpty());
    // Skipped jobs count as done, so all four still add up.
    QCOMPARE(engine.done(), 4);

    // Asked again explicitly: everything goes out.
    QVERIFY(runToEnd(engine, services, t, true));
    QCOMPARE(states(engine), (QStringList{"ok", "refused", "error", "ok"}));
    QCOMPARE(sent(), (QList<qsizetype>{2, 2, 3, 2}));

    // The forced run counts from now: 29 minutes are again too soon, 30 are not.
    const QDateTime forced = m_now;
    // 1799 s after the forced run is still too soon. At exactly 1800 s below, the pings go out, so
    // the limit includes the 30-minute mark.
    m_now = forced.addSecs(30 * 60 - 1);
    QVERIFY(runToEnd(engine, services, t));
    QCOMPARE(states(engine), (QStringList{"skipped", "skipped", "error", "skipped"}));
    m_now = forced.addSecs(30 * 60);
    QVERIFY(runToEnd(engine, services, t));
    QCOMPARE(states(engine), (QStringList{"ok", "refused", "error", "ok"}));

    // A clock set back makes a recent ping look like the future: still skipped.
    m_now = forced.addSecs(-3600);
    QVERIFY(runToEnd(engine, services, t));
    // Only the first service is checked. The failing one is retried regardless of the clock.
    QCOMPARE(states(engine).first(), QStringLiteral("skipped"));
}

void TestPingEngine::jobsLimitAndCancel()
{
    QStringList services;
    QList<HttpServer *> servers;
    for (int i = 0; i < 5; ++i) {
        servers.append(service(PingServerMode::NeverAnswer));
        services.append(servers.last()->url().toString());
    }
    PingEngine engine(&m_history, [this] { return m_now; });
    // Two jobs at once, with a timeout long enough that no silent service expires during the test.
    engine.setJobs(2);
    engine.setTimeout(10min);
    QSignalSpy finished(&engine, &PingEngine::finished);
    engine.start(services, target(), false);
    auto asked = [&] {
        int n = 0;
        for (HttpServer *s : servers)
            n += int(s->requests().size());
        return n;
    };
    // Waits up to 30 s for both concurrent requests to arrive.
    QTRY_COMPARE_WITH_TIMEOUT(asked(), 2, 30000);
    // All sends were started together, so a third would be here by now.
    QCOMPARE(servers[0]->requests().size(), 1);
    QCOMPARE(servers[1]->requests().size(), 1);
    QList<PingState> seen;
    for (const PingServiceResult &r : engine.services())
        seen.append(r.state);
    QCOMPARE(seen, (QList<PingState>{PingState::Running, PingState::Running, PingState::Waiting, PingState::Waiting,
                                     PingState::Waiting}));

    // Cancel acts synchronously: finished has already fired when it returns, without waiting on
    // the event loop.
    engine.cancel();
    QCOMPARE(finished.size(), 1);
    QVERIFY(!engine.isRunning());
    for (const PingServiceResult &r : engine.services())
        QCOMPARE(r.state, PingState::Cancelled);
    // The three waiting entries and the two running ones all count as done once cancelled.
    QCOMPARE(engine.done(), 5);
    // A cancelled ping is no ping: the next run may send at once.
    for (const QString &s : services)
        QVERIFY(!m_history.lastPing(s));
    // No queued service gets a request after the cancel.
    QCOMPARE(asked(), 2);
}

void TestPingEngine::resultsInFileOrder()
{
    // The 400 ms delay makes the first service answer after the second one.
    HttpServer *slow = service(PingServerMode::Accept, 400);
    HttpServer *fast = service(PingServerMode::Refuse);
    PingEngine engine(&m_history, [this] { return m_now; });
    QList<int> order;
    // serviceChanged also fires when a job starts, so only changes to a non-running state are
    // recorded as completions.
    connect(&engine, &PingEngine::serviceChanged, this, [&](int index) {
        if (engine.services().at(index).state != PingState::Running)
            order.append(index);
    });
    QVERIFY(runToEnd(engine, {slow->url().toString(), fast->url().toString()}, target()));
    // Completion order differs from list order, yet the results below stay at their list
    // positions.
    QCOMPARE(order, (QList<int>{1, 0})); // the fast one finished first
    QCOMPARE(engine.services().at(0).url, slow->url().toString());
    QCOMPARE(engine.services().at(0).state, PingState::Ok);
    QCOMPARE(engine.services().at(1).state, PingState::Refused);
}

void TestPingEngine::unusableAddress()
{
    HttpServer *ok = service(PingServerMode::Accept);
    PingEngine engine(&m_history, [this] { return m_now; });
    // Two unusable entries come before a working one. They become errors without ending the run,
    // and the third service is still pinged.
    QVERIFY(runToEnd(engine, {QStringLiteral("ftp://ping.test/"), QStringLiteral("not an address"), ok->url().toString()},
                     target()));
    QCOMPARE(engine.services().at(0).state, PingState::Error);
    QCOMPARE(engine.services().at(0).message, QStringLiteral("not an http or https address"));
    QVERIFY(engine.services().at(0).method.isEmpty());
    QCOMPARE(engine.services().at(1).state, PingState::Error);
    QCOMPARE(engine.services().at(2).state, PingState::Ok);
}

QTEST_GUILESS_MAIN(TestPingEngine)
#include "tst_pingengine.moc"
