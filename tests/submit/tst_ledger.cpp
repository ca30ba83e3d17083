#include "submit/ledger/ledger.h"

#include "util/readonlyfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Reads one value from a database file through a connection of its own.
QVariant sqlValue(const QString &path, const QString &sql)
{
    QVariant value;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("probe"));
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sql) && q.next())
                value = q.value(0);
        }
        db.close();
    }
    // The inner block has already destroyed the database and query handles. Qt needs that before
    // removeDatabase, or it warns that the connection is still in use.
    QSqlDatabase::removeDatabase(QStringLiteral("probe"));
    return value;
}

// The address most tests work on. In apply, recordSubmitted gives it Site plus /thanks as the
// answer address.
const QString Site = QStringLiteral("http://dir.example/add");

// Applies one step of a scenario: a work event, a mark or "check:STATE".
void apply(Ledger &ledger, const QString &step)
{
    if (step == u"opened")
        ledger.recordOpened(Site, Site);
    else if (step == u"filled")
        ledger.recordFilled(Site, Site, {QStringLiteral("rss_url")});
    else if (step == u"login")
        ledger.recordLogin(Site, Site);
    else if (step == u"submitted")
        ledger.recordSubmitted(Site, Site + QStringLiteral("/thanks"), QStringLiteral("Thanks"), QString());
    else if (step == u"failed")
        ledger.recordFailed(Site, Site, QStringLiteral("Connection refused"));
    else if (step == u"listed")
        ledger.markListed(Site);
    else if (step == u"skipped")
        ledger.markSkipped(Site);
    else if (step == u"reset")
        ledger.reset(Site);
    else if (step.startsWith(u"check:")) {
        // mid(6) drops the six characters of "check:". So "check:gone" records the state gone,
        // with status 200 and signature sig.
        SiteCheckRecord record;
        record.state = step.mid(6);
        record.httpStatus = 200;
        record.signature = QStringLiteral("sig");
        ledger.recordCheck(Site, record);
    } else
        QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
}
} // namespace

class TestLedger : public QObject
{
    Q_OBJECT
private slots:
    // Rows marked true are forms the key folds together: case in scheme and host, a default port,
    // a trailing slash, surrounding blanks. Rows marked false must stay apart: another port,
    // another scheme, a query, or case in the path.
    void siteKey_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("host case") << "http://Dir.Example/add" << "http://dir.example/add" << true;
        QTest::newRow("scheme case") << "HTTP://dir.example/add" << "http://dir.example/add" << true;
        QTest::newRow("default port") << "http://dir.example:80/add" << "http://dir.example/add" << true;
        QTest::newRow("https default port") << "https://dir.example:443/" << "https://dir.example" << true;
        QTest::newRow("trailing slash") << "http://dir.example/add/" << "http://dir.example/add" << true;
        QTest::newRow("bare host") << "http://dir.example/" << "http://dir.example" << true;
        QTest::newRow("blanks") << "  http://dir.example/add " << "http://dir.example/add" << true;
        QTest::newRow("other port") << "http://dir.example:8080/add" << "http://dir.example/add" << false;
        QTest::newRow("path case") << "http://dir.example/Add" << "http://dir.example/add" << false;
        QTest::newRow("other scheme") << "https://dir.example/add" << "http://dir.example/add" << false;
        QTest::newRow("query") << "http://dir.example/add?x=1" << "http://dir.example/add" << false;
    }
    void siteKey()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QCOMPARE(ledgerSiteKey(a) == ledgerSiteKey(b), same);
    }

    void createsDatabaseInWalWithVersion()
    {
        QTemporaryDir dir;
        // The folder deeper does not exist yet, so open has to create it. The inner block closes
        // the ledger before the file is probed.
        const QString path = dir.filePath(QStringLiteral("deeper/ledger.sqlite"));
        {
            Ledger ledger(path);
            QVERIFY(ledger.open());
            QVERIFY(ledger.isWritable());
            ledger.recordOpened(Site, Site);
        }
        QCOMPARE(sqlValue(path, QStringLiteral("PRAGMA user_version")).toInt(), Ledger::SchemaVersion);
        QCOMPARE(sqlValue(path, QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
        // The single recordOpened call left exactly one event row.
        QCOMPARE(sqlValue(path, QStringLiteral("SELECT count(*) FROM events")).toInt(), 1);
    }

    // Work events only move a site forward. filled outranks opened and login, submitted outranks
    // filled and failed, and failed gives way to a later opened. Listed and skipped hold against
    // any later work until reset. A check replaces new, failed, an earlier check, and a login
    // check, and a login check gives way to later work. A check never replaces a work state or a
    // mark.
    void stateRules_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("state");
        QTest::newRow("opened") << QStringList{"opened"} << "opened";
        QTest::newRow("opened then filled") << QStringList{"opened", "filled"} << "filled";
        QTest::newRow("filled then opened stays") << QStringList{"filled", "opened"} << "filled";
        QTest::newRow("login then filled") << QStringList{"login", "filled"} << "filled";
        QTest::newRow("filled then login stays") << QStringList{"filled", "login"} << "filled";
        QTest::newRow("failed then opened") << QStringList{"failed", "opened"} << "opened";
        QTest::newRow("opened then failed") << QStringList{"opened", "failed"} << "failed";
        QTest::newRow("submitted then filled") << QStringList{"submitted", "filled"} << "submitted";
        QTest::newRow("submitted then failed") << QStringList{"submitted", "failed"} << "submitted";
        QTest::newRow("listed then submitted") << QStringList{"listed", "submitted"} << "listed";
        QTest::newRow("skipped then opened") << QStringList{"skipped", "opened"} << "skipped";
        QTest::newRow("submitted then listed") << QStringList{"submitted", "listed"} << "listed";
        QTest::newRow("listed then reset then opened") << QStringList{"listed", "reset", "opened"} << "opened";
        QTest::newRow("check on new") << QStringList{"check:ready"} << "ready";
        QTest::newRow("check over check") << QStringList{"check:ready", "check:gone"} << "gone";
        QTest::newRow("check over failed") << QStringList{"failed", "check:parked"} << "parked";
        QTest::newRow("check login then work") << QStringList{"check:login", "filled"} << "filled";
        QTest::newRow("check login over check") << QStringList{"check:ready", "check:login"} << "login";
        QTest::newRow("work login not by check") << QStringList{"login", "check:ready"} << "login";
        QTest::newRow("opened not by check") << QStringList{"opened", "check:gone"} << "opened";
        QTest::newRow("submitted not by check") << QStringList{"submitted", "check:gone"} << "submitted";
        QTest::newRow("listed not by check") << QStringList{"listed", "check:no-form"} << "listed";
        QTest::newRow("skipped not by check") << QStringList{"skipped", "check:moved"} << "skipped";
    }
    void stateRules()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, state);
        QTemporaryDir dir;
        Ledger ledger(dir.filePath(QStringLiteral("ledger.sqlite")));
        QVERIFY(ledger.open());
        for (const QString &step : std::as_const(steps))
            apply(ledger, step);
        // The lookup is written differently from Site, so the key folding also applies when
        // reading.
        const std::optional<LedgerSite> site = ledger.site(QStringLiteral("HTTP://DIR.example:80/add/"));
        QVERIFY(site);
        QCOMPARE(site->state, state);
        // Every step is in the history, also those that did not move the state.
        QCOMPARE(ledger.eventCount(Site), steps.size());
    }

    void workDetailsAndReset()
    {
        QTemporaryDir dir;
        Ledger ledger(dir.filePath(QStringLiteral("ledger.sqlite")));
        QVERIFY(ledger.open());
        // The lambda captures clock by reference, so adding 60 seconds below changes the time the
        // ledger stamps on the submission.
        QDateTime clock = QDateTime(QDate(2026, 12, 1), QTime(10, 0), Qt::UTC);
        ledger.setClock([&] { return clock; });
        ledger.recordFilled(Site, Site, {QStringLiteral("url"), QStringLiteral("email")});
        // The second fill repeats email. filled merges both lists into url, email, cat, with no
        // repeat, in first-seen order.
        ledger.recordFilled(Site, Site + QStringLiteral("?step=2"), {QStringLiteral("email"), QStringLiteral("cat")});
        clock = clock.addSecs(60);
        ledger.recordSubmitted(Site, QStringLiteral("http://dir.example/thanks"), QStringLiteral("Merci — reçu"),
                               QStringLiteral("/tmp/a.mhtml"));
        ledger.setNote(Site, QStringLiteral("asked for a reciprocal link"));
        std::optional<LedgerSite> site = ledger.site(Site);
        QVERIFY(site);
        QCOMPARE(site->state, ledgerstate::Submitted);
        QCOMPARE(site->filled, (QStringList{"url", "email", "cat"}));
        QCOMPARE(site->answerTitle, QStringLiteral("Merci — reçu"));
        QCOMPARE(site->answerUrl, QStringLiteral("http://dir.example/thanks"));
        QCOMPARE(site->answerCopy, QStringLiteral("/tmp/a.mhtml"));
        // Both stamps are the advanced time, 10:01 UTC, not the time of the fills.
        QCOMPARE(site->submittedAt, clock);
        QCOMPARE(site->changedAt, clock);
        // reset clears the work details and returns the state to New, but keeps the note.
        ledger.reset(Site);
        site = ledger.site(Site);
        QCOMPARE(site->state, ledgerstate::New);
        QVERIFY(site->filled.isEmpty());
        QVERIFY(!site->submittedAt.isValid());
        QVERIFY(site->answerCopy.isEmpty());
        QCOMPARE(site->note, QStringLiteral("asked for a reciprocal link"));
    }

    void checkColumnsAndChangedSignature()
    {
        QTemporaryDir dir;
        Ledger ledger(dir.filePath(QStringLiteral("ledger.sqlite")));
        QVERIFY(ledger.open());
        // Before any check there is no signature to return.
        QVERIFY(!ledger.lastCheckSignature(Site));
        SiteCheckRecord record;
        record.state = ledgerstate::Ready;
        record.httpStatus = 200;
        record.captcha = true;
        record.signature = QStringLiteral("A");
        ledger.recordCheck(Site, record);
        // The first check has no earlier signature to compare with, so changed is unknown. The
        // same signature A again then gives false, and B after A gives true.
        QCOMPARE(ledger.site(Site)->checkChanged, std::nullopt);
        QCOMPARE(ledger.site(Site)->checkHttpStatus, std::optional<int>(200));
        QVERIFY(ledger.site(Site)->checkCaptcha);
        ledger.recordCheck(Site, record);
        QCOMPARE(ledger.site(Site)->checkChanged, std::optional<bool>(false));
        record.signature = QStringLiteral("B");
        ledger.recordCheck(Site, record);
        QCOMPARE(ledger.site(Site)->checkChanged, std::optional<bool>(true));
        // A check that loaded nothing: no signature, changed unknown, the
        // last known signature kept for the next check.
        SiteCheckRecord gone;
        // gone keeps its default fields: no status and an empty signature.
        gone.state = ledgerstate::Gone;
        ledger.recordCheck(Site, gone);
        const LedgerSite site = *ledger.site(Site);
        QCOMPARE(site.checkState, ledgerstate::Gone);
        QCOMPARE(site.checkHttpStatus, std::nullopt);
        QCOMPARE(site.checkChanged, std::nullopt);
        QCOMPARE(ledger.lastCheckSignature(Site), std::optional<QString>(QStringLiteral("B")));
        // The check's columns are kept also where the state stays the user's.
        ledger.markListed(Site);
        // record still carries status 200 and signature B, but the Listed mark keeps the site's
        // state.
        record.state = ledgerstate::Moved;
        ledger.recordCheck(Site, record);
        QCOMPARE(ledger.site(Site)->state, ledgerstate::Listed);
        QCOMPARE(ledger.site(Site)->checkState, ledgerstate::Moved);
    }

    void siteListOrderAndCounts()
    {
        QTemporaryDir dir;
        Ledger ledger(dir.filePath(QStringLiteral("ledger.sqlite")));
        QVERIFY(ledger.open());
        // gone.example gets a row before any list exists, so it is outside the list synced next.
        ledger.recordOpened(QStringLiteral("http://gone.example/"), QStringLiteral("http://gone.example/"));
        ledger.syncSiteList({QStringLiteral("http://b.example/"), QStringLiteral("http://a.example/"),
                             QStringLiteral("http://c.example/")});
        // A.example folds to the same key as a.example/, so this marks the listed row.
        ledger.markSkipped(QStringLiteral("http://A.example"));
        QStringList order;
        for (const LedgerSite &s : ledger.sites())
            order.append(s.address);
        // sites() gives the listed sites in list order, b, a, c, then the row outside the list.
        QCOMPARE(order, (QStringList{"http://b.example/", "http://a.example/", "http://c.example/", "http://gone.example/"}));
        const QHash<QString, int> counts = ledger.counts();
        // New counts b and c, and Skipped counts a. The default counts leave out gone.example,
        // whose Opened state shows only when counts is called with false.
        QCOMPARE(counts.value(ledgerstate::New), 2);
        QCOMPARE(counts.value(ledgerstate::Skipped), 1);
        QCOMPARE(counts.value(ledgerstate::Opened), 0);
        QCOMPARE(ledger.counts(false).value(ledgerstate::Opened), 1);
        // A new list: the dropped site keeps its row, at the end.
        ledger.syncSiteList({QStringLiteral("http://c.example/"), QStringLiteral("http://gone.example")});
        order.clear();
        for (const LedgerSite &s : ledger.sites())
            order.append(s.address);
        QCOMPARE(order.mid(0, 2), (QStringList{"http://c.example/", "http://gone.example/"}));
        QCOMPARE(order.size(), 4);
        QCOMPARE(ledger.site(QStringLiteral("http://a.example"))->state, ledgerstate::Skipped);
    }

    void pings()
    {
        QTemporaryDir dir;
        Ledger ledger(dir.filePath(QStringLiteral("ledger.sqlite")));
        QVERIFY(ledger.open());
        const QString service = QStringLiteral("http://ping.example/RPC2");
        QVERIFY(!ledger.lastPing(service));
        const QDateTime t1(QDate(2026, 12, 1), QTime(10, 0), Qt::UTC);
        // Two pings for service two minutes apart, then a later one for another service.
        ledger.recordPing({service, QStringLiteral("refused"), QStringLiteral("weblogUpdates.extendedPing"),
                           QStringLiteral("Too often"), t1});
        ledger.recordPing({service, QStringLiteral("ok"), QStringLiteral("weblogUpdates.ping"),
                           QStringLiteral("Thanks"), t1.addSecs(120)});
        ledger.recordPing({QStringLiteral("http://other.example/"), QStringLiteral("timeout"), QString(), QString(),
                           t1.addSecs(300)});
        // The answer is the later ping for service, at t1 plus 120 seconds. The other service's
        // even later ping is not picked.
        const std::optional<PingRecord> last = ledger.lastPing(service);
        QVERIFY(last);
        QCOMPARE(last->result, QStringLiteral("ok"));
        QCOMPARE(last->method, QStringLiteral("weblogUpdates.ping"));
        QCOMPARE(last->message, QStringLiteral("Thanks"));
        QCOMPARE(last->at, t1.addSecs(120));
        // Pings are history, not sites.
        QVERIFY(ledger.sites().isEmpty());
    }

    void migratesFromFirstSchema()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ledger.sqlite"));
        {
            // Builds a version-1 file by hand. Its sites table lacks the check columns, and three
            // sites sit in the states submitted, new and failed.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QSqlQuery q(db);
            for (const char *sql : {
                     "CREATE TABLE sites(key TEXT PRIMARY KEY, address TEXT NOT NULL, list_pos INTEGER,"
                     " state TEXT NOT NULL DEFAULT 'new', changed_at TEXT, submitted_at TEXT, answer_url TEXT,"
                     " answer_title TEXT, answer_copy TEXT, filled TEXT, note TEXT, error TEXT)",
                     "CREATE TABLE events(id INTEGER PRIMARY KEY AUTOINCREMENT, at TEXT NOT NULL, site TEXT NOT NULL,"
                     " kind TEXT NOT NULL, detail TEXT NOT NULL DEFAULT '{}')",
                     "INSERT INTO sites(key, address, list_pos, state, submitted_at, answer_title, filled, note) VALUES"
                     " ('http://dir.example/add', 'http://dir.example/add', 0, 'submitted', '2026-11-30T09:00:00.000Z',"
                     " 'Thank you', '[\"url\"]', 'old note')",
                     "INSERT INTO sites(key, address, list_pos, state) VALUES ('http://new.example', 'http://new.example/', 1, 'new')",
                     "INSERT INTO sites(key, address, list_pos, state) VALUES ('http://fail.example', 'http://fail.example/', 2, 'failed')",
                     "INSERT INTO events(at, site, kind) VALUES ('2026-11-30T09:00:00.000Z', 'http://dir.example/add', 'submitted')",
                     "PRAGMA user_version=1"}) {
                QVERIFY2(q.exec(QString::fromLatin1(sql)), qPrintable(q.lastError().text()));
            }
            db.close();
        }
        // The block above has ended the handles, so the old connection can be removed before
        // Ledger opens the file.
        QSqlDatabase::removeDatabase(QStringLiteral("old"));

        // open migrates the file to SchemaVersion and carries the old row's values across.
        Ledger ledger(path);
        QVERIFY(ledger.open());
        QCOMPARE(sqlValue(path, QStringLiteral("PRAGMA user_version")).toInt(), Ledger::SchemaVersion);
        LedgerSite site = *ledger.site(Site);
        QCOMPARE(site.state, ledgerstate::Submitted);
        QCOMPARE(site.answerTitle, QStringLiteral("Thank you"));
        QCOMPARE(site.filled, QStringList{"url"});
        QCOMPARE(site.note, QStringLiteral("old note"));
        // The stored text ending in Z is read back as 09:00 UTC.
        QCOMPARE(site.submittedAt, QDateTime(QDate(2026, 11, 30), QTime(9, 0), Qt::UTC));
        // The old states keep their meaning under the rules.
        SiteCheckRecord check;
        check.state = ledgerstate::Gone;
        ledger.recordCheck(Site, check);
        ledger.recordCheck(QStringLiteral("http://new.example"), check);
        ledger.recordCheck(QStringLiteral("http://fail.example"), check);
        // The check does not replace Site's old submitted state, and neither does opened. The
        // check does replace the old new and failed states.
        ledger.recordOpened(Site, Site);
        QCOMPARE(ledger.site(Site)->state, ledgerstate::Submitted);
        QCOMPARE(ledger.site(QStringLiteral("http://new.example"))->state, ledgerstate::Gone);
        QCOMPARE(ledger.site(QStringLiteral("http://fail.example"))->state, ledgerstate::Gone);
        // Site's three events are the old submitted row, the check and the opened.
        QCOMPARE(ledger.eventCount(Site), 3);
    }

    void newerSchemaIsLeftAlone()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ledger.sqlite"));
        {
            Ledger ledger(path);
            QVERIFY(ledger.open());
        }
        // sqlValue is used here to write a version above the ledger's own.
        sqlValue(path, QStringLiteral("PRAGMA user_version=99"));
        Ledger ledger(path);
        QSignalSpy problems(&ledger, &Ledger::problem);
        // open refuses the file and reports it once. The version stays 99, so nothing was migrated
        // or rewritten.
        QVERIFY(!ledger.open());
        QCOMPARE(problems.size(), 1);
        QVERIFY(problems[0][0].toString().contains(QStringLiteral("newer version")));
        QCOMPARE(sqlValue(path, QStringLiteral("PRAGMA user_version")).toInt(), 99);
    }

    void corruptFileIsMovedAside()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ledger.sqlite"));
        // 8192 bytes of x behind a line of text, which SQLite cannot open as a database.
        QByteArray garbage(8192, 'x');
        garbage.prepend("this is not a database\n");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(garbage);
        }
        Ledger ledger(path);
        // A fixed clock makes the aside name predictable: the path plus .corrupt- plus the clock's
        // date.
        ledger.setClock([] { return QDateTime(QDate(2026, 12, 13), QTime(8, 0), Qt::UTC); });
        QSignalSpy recovered(&ledger, &Ledger::recovered);
        QSignalSpy problems(&ledger, &Ledger::problem);
        QVERIFY(ledger.open());
        const QString aside = dir.filePath(QStringLiteral("ledger.sqlite.corrupt-2026-12-13"));
        QCOMPARE(ledger.movedAsidePath(), aside);
        // A file moved aside is reported through recovered, not problem. The message names the new
        // path.
        QCOMPARE(recovered.size(), 1);
        QVERIFY(recovered[0][0].toString().contains(aside));
        QCOMPARE(problems.size(), 0);
        QFile moved(aside);
        QVERIFY(moved.open(QIODevice::ReadOnly));
        // The moved file is byte for byte what was written, and a fresh ledger works in its place.
        QCOMPARE(moved.readAll(), garbage);
        ledger.recordOpened(Site, Site);
        QCOMPARE(ledger.site(Site)->state, ledgerstate::Opened);
    }

    void damagedPagesAreFound()
    {
        // A real database whose pages were overwritten in the middle.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ledger.sqlite"));
        {
            Ledger ledger(path);
            QVERIFY(ledger.open());
            Ledger::Batch batch(ledger);
            for (int i = 0; i < 400; ++i)
                ledger.recordFilled(QStringLiteral("http://s%1.example/").arg(i), QString(), {QStringLiteral("url")});
        }
        // TRUNCATE copies the WAL into the main file and empties the WAL, so the overwrite below
        // hits rows the ledger would read.
        sqlValue(path, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // Offsets are in 4096-byte units. The file is larger than eight of them, so bytes 4 to
            // 7 times 4096 are overwritten inside it, and the start of the file is left intact.
            QVERIFY(f.size() > 8 * 4096);
            f.seek(4 * 4096);
            f.write(QByteArray(3 * 4096, '\xa5'));
        }
        Ledger ledger(path);
        QSignalSpy recovered(&ledger, &Ledger::recovered);
        // open still succeeds because the damage lies past the start. verify finds it, moves the
        // file aside and leaves an empty ledger, so eventCount is 0.
        QVERIFY(ledger.open());
        QVERIFY(ledger.verify());
        QCOMPARE(recovered.size(), 1);
        QVERIFY(QFileInfo::exists(ledger.movedAsidePath()));
        QCOMPARE(ledger.eventCount(), 0);
    }

    void unwritableFolderGivesOneMessage()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(folder));
        // guard makes the folder read-only for this test. effective confirms the restriction
        // actually applies.
        ReadOnlyFolder guard(folder);
        QVERIFY(guard.effective());
        Ledger ledger(folder + QStringLiteral("/ledger.sqlite"));
        QSignalSpy problems(&ledger, &Ledger::problem);
        QVERIFY(!ledger.open());
        QVERIFY(!ledger.isWritable());
        // Writes after the failed open add no further messages, so problems stays at one.
        ledger.recordOpened(Site, Site);
        ledger.markListed(Site);
        QCOMPARE(problems.size(), 1);
        QVERIFY(problems[0][0].toString().contains(QStringLiteral("cannot be written")));
        // Nothing is created in the folder.
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/ledger.sqlite")));
    }

    void processesWritingAtOnceLoseNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ledger.sqlite"));
        Ledger ledger(path);
        QVERIFY(ledger.open());
        constexpr int Count = 120;
        QList<QProcess *> writers;
        // Each writer is given the database path, a name and the number of rounds to run.
        for (const QString &name : {QStringLiteral("one"), QStringLiteral("two")}) {
            auto *p = new QProcess(this);
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p->start(QStringLiteral(LEDGER_WRITER_PATH), {path, name, QString::number(Count)});
            QVERIFY(p->waitForStarted());
            writers.append(p);
        }
        // This process is the window writing at the same moment.
        for (int i = 0; i < Count; ++i)
            ledger.recordFilled(QStringLiteral("http://shared.example/add"), QString(), {QStringLiteral("win-%1").arg(i)});
        for (QProcess *p : writers) {
            // Each writer may take up to five minutes and must exit normally with code 0.
            QVERIFY(p->waitForFinished(300000));
            QCOMPARE(p->exitStatus(), QProcess::NormalExit);
            QCOMPARE(p->exitCode(), 0);
        }
        QVERIFY(ledger.isWritable());
        // 600 events in all: 120 come from this process, so 480 come from the two writers.
        QCOMPARE(ledger.eventCount(), 5 * Count);
        const QStringList filled = ledger.site(QStringLiteral("http://shared.example/add"))->filled;
        // Each of the three processes adds 120 names to the shared site. The spot checks take
        // names from the start, end and middle of the ranges.
        QCOMPARE(filled.size(), 3 * Count);
        for (const QString &name : {QStringLiteral("one-0"), QStringLiteral("two-119"), QStringLiteral("win-57")})
            QVERIFY2(filled.contains(name), qPrintable(name));
        // Only the writer processes touch one.example, so this state shows their own site rows
        // also reached the file.
        QCOMPARE(ledger.site(QStringLiteral("http://one.example"))->state, ledgerstate::Opened);
    }
};

QTEST_MAIN(TestLedger)
#include "tst_ledger.moc"
