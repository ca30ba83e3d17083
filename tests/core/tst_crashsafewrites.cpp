// Every file the program writes survives a kill at any moment: a writer
// process is killed with SIGKILL at random moments, 1,000 times, while it
// writes the settings, the feed information, the typed addresses, a favorite
// and the ledger with the program's own writers. After every kill each file
// must read back with the program's reader and hold, byte for byte, its
// content before the write or after it; the ledger must pass SQLite's
// integrity check and hold every event whose write had returned (see
// tests/helpers/kill_writer.cpp).
#include "helpers/killwriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

QList<QByteArray> snapshot(const QString &folder)
{
    QList<QByteArray> files;
    for (int f = 0; f < killwriter::FileCount; ++f)
        files.append(readAll(killwriter::path(folder, killwriter::File(f))));
    return files;
}

} // namespace

class TestCrashSafeWrites : public QObject
{
    Q_OBJECT
private slots:
    void killedWriterLeavesWholeFiles()
    {
        // In memory where possible: a kill ends the process, not the system,
        // so the page cache is what the next reader sees either way, and
        // the writes are quicker.
        const QFileInfo shm(QStringLiteral("/dev/shm"));
        QTemporaryDir dir((shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath())
                          + QStringLiteral("/varembra-kill-XXXXXX"));
        QVERIFY(dir.isValid());
        const QString folder = dir.path();

        // The two versions of each file, as the program writes them.
        killwriter::prepare(folder);
        const QList<QByteArray> versionA = snapshot(folder);
        for (int f = 0; f < killwriter::FileCount; ++f)
            killwriter::toggle(folder, killwriter::File(f));
        const QList<QByteArray> versionB = snapshot(folder);
        for (int f = 0; f < killwriter::FileCount; ++f) {
            QVERIFY(versionA[f] != versionB[f]);
            QCOMPARE(killwriter::readVersion(folder, killwriter::File(f)), 'B');
            killwriter::toggle(folder, killwriter::File(f));
        }
        QCOMPARE(snapshot(folder), versionA);

        QProcess writer;
        writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        writer.start(QStringLiteral(KILL_WRITER_PATH), { folder });
        QVERIFY2(writer.waitForStarted(), qPrintable(writer.errorString()));
        const auto readLine = [&writer]() -> QByteArray {
            while (!writer.canReadLine()) {
                if (!writer.waitForReadyRead(30000))
                    return QByteArray("<no answer: ") + writer.errorString().toUtf8() + '>';
            }
            return writer.readLine().trimmed();
        };

        const quint32 seed = qEnvironmentVariableIsSet("VAREMBRA_KILL_SEED")
            ? quint32(qEnvironmentVariableIntValue("VAREMBRA_KILL_SEED"))
            : QRandomGenerator::global()->generate();
        QRandomGenerator random(seed);
        const int kills = qEnvironmentVariableIsSet("VAREMBRA_KILLS") ? qEnvironmentVariableIntValue("VAREMBRA_KILLS")
                                                                      : 1000;
        int writesDone = 0;
        int midWrite = 0;
        int leftBehind = 0;
        QSet<QString> returnedEvents;
        int extraEvents = 0; // committed by a write killed before it returned
        QStringList lostEvents;
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(killwriter::ledgerPath(folder));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QStringList torn;
        for (int round = 0; round < kills; ++round) {
            writer.write("go " + QByteArray::number(round) + '\n');
            const QByteArray started = readLine();
            QVERIFY2(started.startsWith("pid "), started.constData());
            const pid_t pid = pid_t(started.mid(4).toInt());
            QVERIFY(pid > 0);
            if (round == 0) {
                // The first round's child creates the ledger: let it record
                // one event before the reader opens the file.
                for (int w = 0; w < killwriter::FileCount + 1; ++w) {
                    QCOMPARE(readLine(), QByteArray("b"));
                    QCOMPARE(readLine(), QByteArray("w"));
                }
                QVERIFY2(db.open(), qPrintable(db.lastError().text()));
            }

            // The kill falls after a random number of completed writes plus
            // a random part of the next one (a write takes some hundred
            // microseconds): the spin chooses the moment, nothing waits on it.
            const int after = round == 0 ? 0 : int(random.bounded(6));
            for (int w = 0; w < after; ++w) {
                QCOMPARE(readLine(), QByteArray("b"));
                QCOMPARE(readLine(), QByteArray("w"));
            }
            const qint64 spinNs = qint64(random.bounded(1000)) * 1000;
            QElapsedTimer spin;
            spin.start();
            while (spin.nsecsElapsed() < spinNs) {
            }
            QCOMPARE(::kill(pid, SIGKILL), 0);

            writer.write("reap\n");
            QByteArray last;
            int completed = round == 0 ? after + killwriter::FileCount + 1 : after;
            for (QByteArray line = readLine(); line != "reaped"; line = readLine()) {
                QVERIFY2(line == "b" || line == "w", line.constData());
                completed += line == "w";
                last = line;
            }
            writesDone += completed;
            midWrite += last == "b";
            // Every fifth write of the child is a ledger event.
            for (int i = killwriter::FileCount; i < completed; i += killwriter::FileCount + 1)
                returnedEvents.insert(QStringLiteral("r%1w%2").arg(round).arg(i));
            const int inFlight = last == "b" && completed % (killwriter::FileCount + 1) == killwriter::FileCount;

            {
                QSqlQuery q(db);
                QVERIFY(q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next());
                if (q.value(0).toString() != QLatin1String("ok"))
                    torn.append(QStringLiteral("kill %1: ledger.sqlite %2").arg(round).arg(q.value(0).toString()));
                QVERIFY(q.exec(QStringLiteral("SELECT detail FROM events WHERE kind = 'filled'")));
                QSet<QString> present;
                while (q.next()) {
                    const QJsonArray fields =
                        QJsonDocument::fromJson(q.value(0).toString().toUtf8()).object().value("fields").toArray();
                    present.insert(fields.at(0).toString());
                }
                for (const QString &token : std::as_const(returnedEvents)) {
                    if (!present.contains(token))
                        lostEvents.append(QStringLiteral("kill %1: %2").arg(round).arg(token));
                }
                if (present.size() > returnedEvents.size() + inFlight + extraEvents)
                    lostEvents.append(QStringLiteral("kill %1: events never written").arg(round));
                extraEvents = int(present.size() - returnedEvents.size());
            }

            for (int f = 0; f < killwriter::FileCount; ++f) {
                const auto file = killwriter::File(f);
                const QByteArray bytes = readAll(killwriter::path(folder, file));
                const char version = killwriter::readVersion(folder, file);
                if ((bytes != versionA[f] && bytes != versionB[f]) || version == 0)
                    torn.append(QStringLiteral("kill %1: %2").arg(round).arg(killwriter::name(file)));
            }
            // A temporary file a killed write left behind is removed.
            for (const QString &sub : { QString(), QStringLiteral("/Favorites") }) {
                QDir d(folder + sub);
                const QStringList names = d.entryList(QDir::Files | QDir::Hidden);
                for (const QString &name : names) {
                    bool known = false;
                    for (int f = 0; f < killwriter::FileCount; ++f)
                        known = known || folder + sub + QLatin1Char('/') + name == killwriter::path(folder, killwriter::File(f));
                    known = known || name.startsWith(QLatin1String("ledger.sqlite"));
                    if (!known) {
                        ++leftBehind;
                        QVERIFY(d.remove(name));
                    }
                }
            }
        }
        writer.closeWriteChannel();
        QVERIFY(writer.waitForFinished(30000));

        db.close();
        qInfo("seed %u: %d kills, %d of them during a write, %d writes completed (%lld ledger events), "
              "%d temporary files left behind, %lld torn files, %lld lost events",
              seed, kills, midWrite, writesDone, qint64(returnedEvents.size()), leftBehind, qint64(torn.size()),
              qint64(lostEvents.size()));
        QVERIFY2(torn.isEmpty(), qPrintable(torn.mid(0, 20).join(QLatin1Char('\n'))));
        QVERIFY2(lostEvents.isEmpty(), qPrintable(lostEvents.mid(0, 20).join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TestCrashSafeWrites)
#include "tst_crashsafewrites.moc"
