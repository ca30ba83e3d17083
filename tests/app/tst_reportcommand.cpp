// "rss-submitter report" as a user runs it: the built program in a folder
// with a site list, reading a ledger written through the Ledger class.

#include "submit/ledger/ledger.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {
// exitCode stays -1 when the program did not finish in time or did not exit normally.
struct Run
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};
} // namespace

// Runs the built program as a user would, with XDG_DATA_HOME and XDG_CONFIG_HOME inside m_dir. The
// Ledger objects in the tests and the program therefore use the same ledger file.
class TestReportCommand : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Under the data directory given as XDG_DATA_HOME; the program is expected to read its ledger
    // from this path.
    QString ledgerPath() const { return m_dir.filePath(QStringLiteral("data/varembra-rss-submitter/ledger.sqlite")); }

    Run run(const QStringList &arguments)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(m_dir.path());
        // VAREMBRA_TEST_BIN_DIR gives the folder of the built program, and "report" always comes
        // before the test's arguments.
        process.start(qEnvironmentVariable("VAREMBRA_TEST_BIN_DIR") + QStringLiteral("/rss-submitter"),
                      QStringList{QStringLiteral("report")} + arguments);
        Run result;
        // On a 120-second timeout the Run comes back with exit code -1 and empty output.
        if (!process.waitForFinished(120000))
            return result;
        // A crash is reported as -1, so it can never equal an expected exit code.
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError();
        return result;
    }
    // Overwrites path with data; a failure to open is recorded as a test failure.
    void writeFile(const QString &path, const QByteArray &data)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(data);
    }

private slots:
    // Runs before each test. It deletes the ledger together with SQLite's -wal and -shm side
    // files, so every test starts with no ledger, then rewrites the site list.
    void init()
    {
        QFile::remove(ledgerPath());
        QFile::remove(ledgerPath() + QStringLiteral("-wal"));
        QFile::remove(ledgerPath() + QStringLiteral("-shm"));
        // The " (bad)" after the second address is expected to be stripped from the reported URL.
        writeFile(m_dir.filePath(QStringLiteral("rsssites.dat")),
                  "2\r\nhttp://b.example/add\r\nhttp://a.example/submit.php (bad)\r\nhttp://c.example/\r\n");
    }

    void jsonInSiteListOrder()
    {
        {
            Ledger ledger(ledgerPath());
            QVERIFY(ledger.open());
            // This site is not in rsssites.dat; it is expected after the listed sites, in the
            // "opened" state.
            ledger.recordOpened(QStringLiteral("http://old.example/"), QString());
            // An upper-case scheme here and a missing trailing slash for c.example must still
            // match the list's entries, since each listed site is reported only once.
            ledger.recordFilled(QStringLiteral("HTTP://A.example/submit.php"), QString(),
                                {QStringLiteral("rss_url"), QStringLiteral("email")});
            ledger.recordSubmitted(QStringLiteral("http://a.example/submit.php"), QStringLiteral("http://a.example/thanks"),
                                   QStringLiteral("Thanks, «merci»"), QString());
            ledger.setNote(QStringLiteral("http://c.example"), QStringLiteral("needs a \"reciprocal\" link"));
            ledger.markSkipped(QStringLiteral("http://c.example"));
        }
        const Run result = run({});
        QCOMPARE(result.exitCode, 0);
        QJsonParseError error;
        const QJsonObject root = QJsonDocument::fromJson(result.out, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        const QJsonArray sites = root.value(QStringLiteral("sites")).toArray();
        QStringList urls;
        for (const QJsonValue &v : sites)
            urls.append(v.toObject().value(QStringLiteral("url")).toString());
        // The list's order (markers removed), then the site no longer listed.
        QCOMPARE(urls, (QStringList{"http://b.example/add", "http://a.example/submit.php", "http://c.example/",
                                    "http://old.example/"}));
        // Every site has all eight keys, and they come in sorted QJsonObject order.
        const QStringList keys{"answer_title", "answer_url", "changed_at", "filled", "note", "state", "submitted_at", "url"};
        for (const QJsonValue &v : sites)
            QCOMPARE(v.toObject().keys(), keys);
        const QJsonObject b = sites[0].toObject();
        QCOMPARE(b.value(QStringLiteral("state")).toString(), QStringLiteral("new"));
        // A listed site with no ledger entry has null timestamps and an empty filled array.
        QVERIFY(b.value(QStringLiteral("changed_at")).isNull());
        QVERIFY(b.value(QStringLiteral("submitted_at")).isNull());
        QCOMPARE(b.value(QStringLiteral("filled")).toArray(), QJsonArray());
        const QJsonObject a = sites[1].toObject();
        QCOMPARE(a.value(QStringLiteral("state")).toString(), QStringLiteral("submitted"));
        QCOMPARE(a.value(QStringLiteral("answer_url")).toString(), QStringLiteral("http://a.example/thanks"));
        QCOMPARE(a.value(QStringLiteral("answer_title")).toString(), QStringLiteral("Thanks, «merci»"));
        QCOMPARE(a.value(QStringLiteral("filled")).toArray(), (QJsonArray{"rss_url", "email"}));
        QVERIFY(QDateTime::fromString(a.value(QStringLiteral("submitted_at")).toString(), Qt::ISODate).isValid());
        // The timestamp is ISO 8601 in UTC, with a trailing Z.
        QVERIFY(a.value(QStringLiteral("submitted_at")).toString().endsWith(u'Z'));
        const QJsonObject c = sites[2].toObject();
        QCOMPARE(c.value(QStringLiteral("state")).toString(), QStringLiteral("skipped"));
        QCOMPARE(c.value(QStringLiteral("note")).toString(), QStringLiteral("needs a \"reciprocal\" link"));
        // Counts are per state: one new, one submitted, one skipped, and one opened for the
        // unlisted site.
        QCOMPARE(root.value(QStringLiteral("counts")).toObject(),
                 (QJsonObject{{"new", 1}, {"submitted", 1}, {"skipped", 1}, {"opened", 1}}));
    }

    void csv()
    {
        {
            Ledger ledger(ledgerPath());
            QVERIFY(ledger.open());
            // The note holds a comma, quotes and a newline, to exercise CSV quoting.
            ledger.setNote(QStringLiteral("http://b.example/add"), QStringLiteral("one, \"two\"\nthree"));
        }
        const Run result = run({QStringLiteral("--format"), QStringLiteral("csv")});
        QCOMPARE(result.exitCode, 0);
        const QList<QByteArray> lines = result.out.split('\n');
        QCOMPARE(lines[0], QByteArray("url,state,changed_at,submitted_at,answer_url,answer_title,filled,note\r"));
        QCOMPARE(lines[1], QByteArray("http://b.example/add,new,,,,,,\"one, \"\"two\"\""));
        QCOMPARE(lines[2], QByteArray("three\"\r"));
        // --format also takes its value in the "=" form.
        QCOMPARE(run({QStringLiteral("--format=json")}).exitCode, 0);
    }

    void noLedgerYetIsEveryListedSiteNew()
    {
        const Run result = run({});
        QCOMPARE(result.exitCode, 0);
        const QJsonObject root = QJsonDocument::fromJson(result.out).object();
        // With no ledger only the three listed sites appear, all of them new.
        QCOMPARE(root.value(QStringLiteral("sites")).toArray().size(), 3);
        QCOMPARE(root.value(QStringLiteral("counts")).toObject(), (QJsonObject{{"new", 3}}));
    }

    void badArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("unknown format") << QStringList{"--format", "xml"};
        QTest::newRow("format without value") << QStringList{"--format"};
        QTest::newRow("unknown option") << QStringList{"--verbose"};
        QTest::newRow("extra argument") << QStringList{"everything"};
    }
    void badArguments()
    {
        QFETCH(QStringList, arguments);
        const Run result = run(arguments);
        // Each bad row gives exit code 2, nothing on stdout, and a message on stderr.
        QCOMPARE(result.exitCode, 2);
        QVERIFY(result.out.isEmpty());
        QVERIFY(!result.err.isEmpty());
    }

    void unreadableLedger()
    {
        // init removes only files, so the folder may not exist yet.
        QVERIFY(QDir().mkpath(QFileInfo(ledgerPath()).absolutePath()));
        // 4400 bytes of text that is not a database, placed where the ledger is read.
        writeFile(ledgerPath(), QByteArray("not a database at all ").repeated(200));
        const Run result = run({});
        // An unreadable ledger gives exit code 3 and nothing on stdout.
        QCOMPARE(result.exitCode, 3);
        QVERIFY(result.out.isEmpty());
        QVERIFY(result.err.contains("cannot be read"));
        // Reading never moves or changes it.
        QFile file(ledgerPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().startsWith("not a database"));
    }
};

QTEST_MAIN(TestReportCommand)
#include "tst_reportcommand.moc"
