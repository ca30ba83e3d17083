// pingservers.dat brought up to date from [Update] PingURL by the site
// list's rules, against a local server.
#include "submit/ping/pingservers.h"
#include "submit/update/pinglistupdate.h"
#include "submit/update/sitelistupdate.h"

#include "util/httpserver.h"

#include <QFile>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Each test runs against a local HTTP server and writes into its own temporary directory, so no
// row depends on files or state left by another row.
class TestPingListUpdate : public QObject
{
    Q_OBJECT
private slots:
    void update_data();
    void update();
    void downloadAddressFromSettings_data();
    void downloadAddressFromSettings();
    void shippedList();
};

namespace {
// Returns the file's bytes, or the marker "<missing>" when the file can't be opened, so an absent
// file or backup compares equal to the same marker the data table uses.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
} // namespace

// Each row pairs the local file, the server's status and body, and the expected outcome: only a
// version line higher than the local 9 replaces the file, while a lower or equal version, a body
// that isn't a list, a 404 or an oversized body leave it alone.
void TestPingListUpdate::update_data()
{
    QTest::addColumn<QByteArray>("local");     // "<missing>": no local file
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("published");
    QTest::addColumn<int>("outcome");

    const QByteArray local = "9\r\nhttp://old.test/RPC2\r\n";
    const QByteArray newer = "10\r\nhttp://new.test/RPC2\r\nhttp://other.test/\r\n";
    QTest::newRow("newer list") << local << 200 << newer << int(PingListUpdate::Outcome::Replaced);
    QTest::newRow("same version") << local << 200 << QByteArray("9\r\nhttp://x.test/\r\n") << int(PingListUpdate::Outcome::UpToDate);
    QTest::newRow("older version") << local << 200 << QByteArray("8\r\nhttp://x.test/\r\n") << int(PingListUpdate::Outcome::UpToDate);
    QTest::newRow("not a list") << local << 200 << QByteArray("<html>moved</html>") << int(PingListUpdate::Outcome::Failed);
    QTest::newRow("not found") << local << 404 << newer << int(PingListUpdate::Outcome::Failed);
    QTest::newRow("too large") << local << 200 << QByteArray("10\r\n" + QByteArray(2 * 1024 * 1024, 'x'))
                               << int(PingListUpdate::Outcome::Failed);
    // With no local file, a published list is still written, and no ".bak" is expected because
    // there was nothing to back up.
    QTest::newRow("no local list yet") << QByteArray("<missing>") << 200 << newer << int(PingListUpdate::Outcome::Replaced);
}

void TestPingListUpdate::update()
{
    QFETCH(QByteArray, local);
    QFETCH(int, status);
    QFETCH(QByteArray, published);
    QFETCH(int, outcome);

    QTemporaryDir dir;
    const QString path = dir.filePath(PingServersFileName);
    // The "<missing>" marker means the path is left absent, not written with those bytes.
    if (local != "<missing>") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(local);
    }
    HttpServer server;
    QVERIFY(server.start());
    server.setResponse("/pingservers.dat", HttpResponse{status, "text/plain", published, {}, 0, false});

    PingListUpdate update;
    QSignalSpy finished(&update, &PingListUpdate::finished);
    update.start(server.url(QStringLiteral("/pingservers.dat")), path);
    // The finished signal is awaited for up to 60 s; its first argument is the Outcome compared
    // below.
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.first().first().value<PingListUpdate::Outcome>(), PingListUpdate::Outcome(outcome));
    // On replacement the file must hold exactly the published bytes, the old contents must sit in
    // path + ".bak", and the first parsed entry is the first address after the version line.
    if (PingListUpdate::Outcome(outcome) == PingListUpdate::Outcome::Replaced) {
        QCOMPARE(readAll(path), published);
        QCOMPARE(readAll(path + QStringLiteral(".bak")), local == "<missing>" ? QByteArray("<missing>") : local);
        QCOMPARE(readPingServers(path)->first(), QStringLiteral("http://new.test/RPC2"));
    } else {
        // Any other outcome must leave the local file byte for byte as it was, including absent.
        QCOMPARE(readAll(path), local);
    }
}

// PingURL is trimmed of surrounding blanks; a relative value, a missing key or a missing file all
// give an empty address.
void TestPingListUpdate::downloadAddressFromSettings_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("url");
    QTest::newRow("not set") << QByteArray("[Update]\r\nURL=http://sites.test/rsssites.dat\r\n") << QString();
    QTest::newRow("set") << QByteArray("[Update]\r\nPingURL= http://lists.test/pingservers.dat \r\n")
                         << "http://lists.test/pingservers.dat";
    QTest::newRow("relative") << QByteArray("[Update]\r\nPingURL=pingservers.dat\r\n") << QString();
    QTest::newRow("no file") << QByteArray() << QString();
}

void TestPingListUpdate::downloadAddressFromSettings()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, url);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vuduradeze.ini"));
    // An empty ini stands for the "no file" row, so nothing is written at all.
    if (!ini.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(ini);
    }
    QCOMPARE(pingServersDownloadUrl(path).toString(), url);
}

void TestPingListUpdate::shippedList()
{
    // The list shipped beside rsssites.dat: a version line and well-formed
    // web addresses, each once.
    const QString path = qEnvironmentVariable("VAREMBRA_SOURCE_DIR") + QStringLiteral("/pingservers.dat");
    QVERIFY(sitelistupdate::listVersion(readAll(path)));
    const std::optional<QStringList> services = readPingServers(path);
    QVERIFY(services);
    // The shipped list must hold at least 10 addresses.
    QVERIFY(services->size() >= 10);
    // A set the same size as the list means no address appears twice.
    QCOMPARE(QSet<QString>(services->cbegin(), services->cend()).size(), services->size());
    for (const QString &service : *services) {
        const QUrl url(service, QUrl::StrictMode);
        QVERIFY2(url.isValid() && url.scheme() == QLatin1String("http") && !url.host().isEmpty(), qPrintable(service));
    }
}

QTEST_GUILESS_MAIN(TestPingListUpdate)
#include "tst_pinglistupdate.moc"
