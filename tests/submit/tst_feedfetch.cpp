// The feed check over real local servers: redirects, deadlines, sizes,
// gzip, HTTP errors and unreachable hosts.
#include "submit/feed/feedcheck.h"

#include "util/gzip.h"
#include "util/httpserver.h"
#include "util/trickleserver.h"

#include <QJsonArray>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

// Each test runs a FeedCheck against a local HttpServer made fresh in init and deleted in cleanup,
// so requests() holds only that test's requests. A few tests use their own servers for refused
// connections and slow answers.
class TestFeedFetch : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void redirectChain_data();
    void redirectChain();
    void htmlPageAfterRedirect();
    void gzipBody();
    void httpErrorStatus();
    void unreachable();
    void trickleHitsTheDeadline();
    void oversizedBody();
    void jsonShape();

private:
    // Starts one check and waits for its finished signal. 30 s is the check's own deadline unless
    // a test passes a shorter one.
    FeedCheckResult run(const QUrl &url, std::chrono::milliseconds timeout = 30s);
    HttpServer *m_server = nullptr;
};

namespace {
// One item with a pubDate and no atom:link; jsonShape relies on this for items, newest, hub and
// self.
const QByteArray Feed = "<?xml version='1.0'?><rss version='2.0'><channel><title>Harbour log</title>"
                        "<link>http://harbour.test/</link><description>Ships</description>"
                        "<item><link>http://harbour.test/1</link><pubDate>Tue, 01 Dec 2026 10:00:00 GMT</pubDate></item>"
                        "</channel></rss>";
} // namespace

void TestFeedFetch::init()
{
    m_server = new HttpServer(this);
    QVERIFY(m_server->start());
    m_server->setPage("/feed.xml", Feed, "application/rss+xml");
    // /r/N redirects to /r/N-1; /r/0 to the feed.
    m_server->setHandler([](const HttpRequest &request, HttpResponse &response) {
        // Paths outside /r/ are not handled here (false), so pages set with setPage and
        // setResponse still answer them, for example /feed.xml.
        if (!request.path.startsWith("/r/"))
            return false;
        const int n = request.path.mid(3).toInt();
        response.status = 302;
        response.body.clear();
        // Example: /r/2 goes to /r/1, then /r/0, then /feed.xml, which is three redirects.
        response.headers.append(qMakePair(QByteArray("Location"), n == 0 ? QByteArray("/feed.xml") : "/r/" + QByteArray::number(n - 1)));
        return true;
    });
}

void TestFeedFetch::cleanup()
{
    delete m_server;
    m_server = nullptr;
}

FeedCheckResult TestFeedFetch::run(const QUrl &url, std::chrono::milliseconds timeout)
{
    FeedCheck check;
    QSignalSpy spy(&check, &FeedCheck::finished);
    check.check(url, timeout);
    // The wait is longer than the default check deadline. If finished never comes, a default
    // FeedCheckResult is returned and the assertions fail on it instead of the test hanging.
    if (!spy.wait(60000))
        return {};
    // The result is the first argument of the first finished emission.
    return spy.first().first().value<FeedCheckResult>();
}

void TestFeedFetch::redirectChain_data()
{
    QTest::addColumn<int>("hops");   // redirects before the feed
    QTest::addColumn<bool>("fetched");
    QTest::newRow("one") << 1 << true;
    // Ten redirects are followed and the feed read; an eleventh is refused with an error.
    QTest::newRow("ten, the most allowed") << 10 << true;
    QTest::newRow("eleven") << 11 << false;
}

void TestFeedFetch::redirectChain()
{
    QFETCH(int, hops);
    QFETCH(bool, fetched);
    // /r/0 redirects once, so /r/(hops-1) takes `hops` redirects.
    const FeedCheckResult r = run(m_server->url(QStringLiteral("/r/%1").arg(hops - 1)));
    QCOMPARE(r.fetch.fetched, fetched);
    // Every hop asked for once (Qt may resend a request on a reused
    // connection, so addresses are counted, not requests).
    QSet<QByteArray> asked;
    for (const HttpRequest &request : m_server->requests())
        asked.insert(request.path);
    // Worked counts: 10 hops ask for /r/9 to /r/0 and /feed.xml, which is 11 paths. 11 hops ask
    // for /r/10 to /r/0, also 11 paths, and the eleventh redirect, to the feed, is not followed.
    QCOMPARE(asked.size(), qMin(hops, 11) + (fetched ? 1 : 0));
    QCOMPARE(asked.contains("/feed.xml"), fetched);
    if (fetched) {
        QVERIFY(r.ok());
        QCOMPARE(r.fetch.finalUrl, m_server->url(QStringLiteral("/feed.xml")));
        QCOMPARE(r.document.title, QStringLiteral("Harbour log"));
    } else {
        QVERIFY(!r.ok());
        QCOMPARE(r.fetch.error, QStringLiteral("More than 10 redirects"));
        // The redirect failure is also reported as a problem of Error severity.
        QCOMPARE(r.problems().first().severity, FeedProblem::Error);
    }
}

void TestFeedFetch::htmlPageAfterRedirect()
{
    m_server->setPage("/blog/index.html",
                      "<html><head><link rel='alternate' type='application/rss+xml' href='feed.xml'>"
                      "<link rel='alternate' type='application/atom+xml' href='/atom.xml'></head></html>");
    HttpResponse moved;
    moved.status = 301;
    moved.headers.append(qMakePair(QByteArray("Location"), QByteArray("/blog/index.html")));
    // /old answers 301 to /blog/index.html, a page that lists two feed links.
    m_server->setResponse("/old", moved);
    const FeedCheckResult r = run(m_server->url(QStringLiteral("/old")));
    QVERIFY(r.fetch.fetched);
    QVERIFY(r.document.isHtml);
    // Relative to the page reached, not to the address given.
    QCOMPARE(r.document.alternates, (QStringList{m_server->url(QStringLiteral("/blog/feed.xml")).toString(),
                                                 m_server->url(QStringLiteral("/atom.xml")).toString()}));
    // The page is fetched, but it is not a feed, so the check is not ok.
    QVERIFY(!r.ok());
}

void TestFeedFetch::gzipBody()
{
    HttpResponse packed;
    packed.contentType = "application/rss+xml";
    // The gzip body is sent with Content-Encoding: gzip, so the check must unpack it to read the
    // title.
    packed.body = gzipCompress(Feed);
    packed.headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("gzip")));
    m_server->setResponse("/packed.xml", packed);
    const FeedCheckResult r = run(m_server->url(QStringLiteral("/packed.xml")));
    QVERIFY2(r.ok(), qPrintable(r.fetch.error));
    QCOMPARE(r.document.title, QStringLiteral("Harbour log"));
    // Header names are looked up in lower case; the first request must offer gzip in
    // Accept-Encoding.
    QVERIFY(m_server->requests().first().headers.value("accept-encoding").contains("gzip"));
}

void TestFeedFetch::httpErrorStatus()
{
    // No page is set for this path, so the server answers 404; finalUrl is still the address asked
    // for.
    const FeedCheckResult r = run(m_server->url(QStringLiteral("/missing.xml")));
    QVERIFY(!r.fetch.fetched);
    QCOMPARE(r.fetch.httpStatus, 404);
    QVERIFY2(r.fetch.error.startsWith(QStringLiteral("HTTP status 404")), qPrintable(r.fetch.error));
    QCOMPARE(r.fetch.finalUrl, m_server->url(QStringLiteral("/missing.xml")));
}

void TestFeedFetch::unreachable()
{
    QTcpServer closed;
    // Listening on port 0 takes a free port, and closing it leaves an address with nothing
    // listening, so the connection is refused.
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    const FeedCheckResult r = run(QUrl(QStringLiteral("http://127.0.0.1:%1/feed.xml").arg(port)));
    QVERIFY(!r.fetch.fetched);
    QVERIFY2(r.fetch.error.startsWith(QStringLiteral("Not reachable: ")), qPrintable(r.fetch.error));
    // With no answer at all there is no final address.
    QVERIFY(r.fetch.finalUrl.isEmpty());
}

void TestFeedFetch::trickleHitsTheDeadline()
{
    // A byte every 20 ms keeps the connection busy, so only a deadline for
    // the whole fetch ends it.
    TrickleServer slow(1000000, 20);
    QVERIFY(slow.start());
    // At one byte per 20 ms, only about 35 bytes arrive in 700 ms. The error text gives the
    // deadline in seconds, 0.7 s.
    const FeedCheckResult r = run(slow.url(QStringLiteral("/feed.xml")), 700ms);
    QVERIFY(!r.fetch.fetched);
    QVERIFY(r.fetch.timedOut);
    QCOMPARE(r.fetch.error, QStringLiteral("No complete answer within 0.7 s"));
}

void TestFeedFetch::oversizedBody()
{
    HttpResponse big;
    big.contentType = "application/rss+xml";
    // 6 MiB of spaces inside valid RSS goes past the 5 MiB limit named in the error.
    big.body = "<rss version='2.0'><channel><title>Big</title>" + QByteArray(6 * 1024 * 1024, ' ') + "</channel></rss>";
    m_server->setResponse("/big.xml", big);
    const FeedCheckResult r = run(m_server->url(QStringLiteral("/big.xml")));
    QVERIFY(!r.fetch.fetched);
    QCOMPARE(r.fetch.error, QStringLiteral("The answer is larger than 5 MiB; reading stopped there"));

    // The same inflated from a small gzip body counts what it unpacks to.
    HttpResponse bomb = big;
    // Spaces compress well, as the next line checks: under 1 MiB is sent, but the unpacked size is
    // what is counted, so the same error results.
    bomb.body = gzipCompress(big.body);
    bomb.headers.append(qMakePair(QByteArray("Content-Encoding"), QByteArray("gzip")));
    QVERIFY(bomb.body.size() < 1024 * 1024);
    m_server->setResponse("/bomb.xml", bomb);
    const FeedCheckResult packed = run(m_server->url(QStringLiteral("/bomb.xml")));
    QVERIFY(!packed.fetch.fetched);
    QCOMPARE(packed.fetch.error, r.fetch.error);
}

void TestFeedFetch::jsonShape()
{
    const FeedCheckResult r = run(m_server->url(QStringLiteral("/feed.xml")));
    const QJsonObject json = feedCheckJson(r);
    // QJsonObject keeps its keys sorted, so this alphabetical list checks the exact set of keys,
    // not the order in which feedCheckJson inserts them.
    QCOMPARE(json.keys(), (QStringList{"alternates", "description", "final_url", "format", "hub", "items", "link",
                                       "newest", "ok", "problems", "self", "title", "url"}));
    QCOMPARE(json.value("ok").toBool(), true);
    QCOMPARE(json.value("format").toString(), QStringLiteral("RSS 2.0"));
    // newest is the item's pubDate as ISO 8601 UTC.
    QCOMPARE(json.value("newest").toString(), QStringLiteral("2026-12-01T10:00:00Z"));
    QCOMPARE(json.value("items").toInt(), 1);
    // With no hub or self link, the keys are present with JSON null values.
    QVERIFY(json.value("hub").isNull());
    QVERIFY(json.value("self").isNull());
    QCOMPARE(json.value("problems").toArray().size(), 0);
}

QTEST_GUILESS_MAIN(TestFeedFetch)
#include "tst_feedfetch.moc"
