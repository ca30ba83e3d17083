/*
 * Tests TUpdateForm, which compares the first-line version of the site list at a download URL with
 * the local rsssites.dat and replaces the local list with a newer one; listVersion and
 * siteListDownloadUrl are also tested alone. A Fixture ties the dialog to a temporary folder, a
 * local HttpServer and a close-window counter, and runOnce shows the dialog, waits for
 * runFinished, then waits for it to hide. Each run is judged by its one message, the list and .bak
 * contents, the close-window calls, and where the label and bar stop. The failure cases must leave
 * the local list as it was, with no backup or extra file.
 */
#include "submit/update/sitelistupdate.h"
#include "submit/update/updateform.h"

#include "core/appinfo.h"
#include "util/httpserver.h"
#include "util/recordingmessages.h"
#include "util/testmain.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QTemporaryDir>

namespace {

// The texts the dialog reports, compared character for character.
const QString Completed = QStringLiteral("Update completed! Please restart the program.");
const QString Latest = QStringLiteral("Current version is the lastest version.");
const QString Failed = QStringLiteral("Error in update!");

// A file that cannot be opened reads as "<missing>", the same marker failuresLeaveListUntouched
// uses for a list that should not exist.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

// QVERIFY and QCOMPARE here return only from this helper, so a failed write is recorded but the
// calling test goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// One dialog over a temporary folder and a local server.
struct Fixture
{
    QTemporaryDir dir;
    HttpServer server;
    RecordingMessages messages;
    int closeMainWindowCalls = 0;
    QUrl downloadUrl;
    // Members are built in declaration order, so everything these lambdas use exists before form.
    // They read listPath() and downloadUrl at each call, so a downloadUrl changed later, as in the
    // refused case, still takes effect.
    TUpdateForm form{nullptr, [this] { return listPath(); }, [this] { return downloadUrl; },
                     [this] { ++closeMainWindowCalls; }};

    Fixture()
    {
        server.start();
        downloadUrl = server.url(QStringLiteral("/rsssites.dat"));
    }
    QString listPath() const { return dir.filePath(QStringLiteral("rsssites.dat")); }
    QString backupPath() const { return listPath() + QStringLiteral(".bak"); }
    QLabel *label() { return form.findChild<QLabel *>(QStringLiteral("Label1")); }
    QProgressBar *progress() { return form.findChild<QProgressBar *>(QStringLiteral("ProgressBar1")); }
    QPushButton *cancelButton() { return form.findChild<QPushButton *>(QStringLiteral("Button1")); }

    // Shows the dialog and waits for the run's result and the dialog closing.
    bool runOnce()
    {
        // The spy exists before show(), so a result emitted at once is not missed. The run has 20
        // seconds to report and the dialog 5 more to hide, and either timeout gives false for the
        // caller's QVERIFY.
        QSignalSpy finished(&form, &TUpdateForm::runFinished);
        form.show();
        form.activateWindow();
        if (!finished.wait(20000))
            return false;
        return QTest::qWaitFor([this] { return !form.isVisible(); }, 5000);
    }
};

} // namespace

class TestUpdateForm : public QObject
{
    Q_OBJECT
private slots:
    // The dialog has a fixed size, and Timer1, a 100 ms single-shot timer, is still inactive
    // before the dialog is shown.
    void dialogLayout()
    {
        Fixture f;
        QCOMPARE(f.form.objectName(), QStringLiteral("UpdateForm"));
        QCOMPARE(f.form.windowTitle(), QStringLiteral("Update download sites "));
        QCOMPARE(f.form.minimumSize(), f.form.maximumSize());
        QCOMPARE(f.label()->text(), QStringLiteral("Prepare for update..."));
        QCOMPARE(f.progress()->minimum(), 0);
        QCOMPARE(f.progress()->maximum(), 100);
        QCOMPARE(f.cancelButton()->text(), QStringLiteral("Cancel"));
        auto *timer = f.form.findChild<QTimer *>(QStringLiteral("Timer1"));
        QVERIFY(timer);
        QCOMPARE(timer->interval(), 100);
        QVERIFY(timer->isSingleShot());
        QVERIFY(!timer->isActive());
    }

    // The version is the first line, ended by CR, LF or both, with blanks around it and a leading
    // byte-order mark allowed. The whole line must be a plain decimal number, so an empty first
    // line, hex, a decimal point or an inner blank fail.
    void listVersion_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("version");
        QTest::newRow("plain") << QByteArray("10\r\nhttp://a/\r\n") << true << qint64(10);
        QTest::newRow("lf only") << QByteArray("7\nx") << true << qint64(7);
        QTest::newRow("cr only") << QByteArray("7\rx") << true << qint64(7);
        QTest::newRow("blanks around") << QByteArray(" 12 \r\n") << true << qint64(12);
        // The literal is split so that '3' is not read as part of the \xBF hex escape.
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF" "3\r\n") << true << qint64(3);
        QTest::newRow("only line") << QByteArray("42") << true << qint64(42);
        QTest::newRow("empty") << QByteArray() << false << qint64(0);
        QTest::newRow("empty first line") << QByteArray("\r\n10\r\n") << false << qint64(0);
        QTest::newRow("html") << QByteArray("<html><body>Not found</body></html>") << false << qint64(0);
        QTest::newRow("hex") << QByteArray("0x10\r\n") << false << qint64(0);
        QTest::newRow("decimal point") << QByteArray("1.5\r\n") << false << qint64(0);
        QTest::newRow("inner blank") << QByteArray("1 0\r\n") << false << qint64(0);
        // The explicit length 5 keeps the leading NUL inside the array; the one-argument
        // constructor would stop at it and test an empty array instead.
        QTest::newRow("nul ends text") << QByteArray("\0" "10\r\n", 5) << false << qint64(0);
    }
    void listVersion()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        QFETCH(qint64, version);
        const std::optional<qint64> got = sitelistupdate::listVersion(text);
        QCOMPARE(got.has_value(), valid);
        if (valid)
            QCOMPARE(*got, version);
    }

    // Only an absolute URL under [Update] replaces appinfo::SiteListDownloadUrl; no file, no key,
    // or a relative or blank value all fall back to it.
    void downloadUrlFromSettings_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no file") << QByteArray() << appinfo::SiteListDownloadUrl;
        QTest::newRow("no key") << QByteArray("[Update]\r\nOther=1\r\n") << appinfo::SiteListDownloadUrl;
        QTest::newRow("configured") << QByteArray("[Update]\r\nURL=http://127.0.0.1:9/list.dat\r\n")
                                    << "http://127.0.0.1:9/list.dat";
        QTest::newRow("relative") << QByteArray("[Update]\r\nURL=list.dat\r\n") << appinfo::SiteListDownloadUrl;
        QTest::newRow("blank") << QByteArray("[Update]\r\nURL=  \r\n") << appinfo::SiteListDownloadUrl;
    }
    void downloadUrlFromSettings()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("vuduradeze.ini"));
        if (!ini.isEmpty())
            writeFile(path, ini);
        QCOMPARE(siteListDownloadUrl(path), QUrl(expected));
        // Reading the address never writes the settings file.
        QCOMPARE(QFile::exists(path), !ini.isEmpty());
    }

    // Versions are numbers: 9 is older than 10 although "9" > "10" as text.
    void newerListReplacesLocal()
    {
        Fixture f;
        const QByteArray local = "9\r\nhttp://old.example/\r\n";
        // The published body mixes CRLF, a blank line and a bare LF line; it must arrive byte for
        // byte, and the old list must reappear exactly in .bak.
        const QByteArray published = "10\r\nhttp://a.example/ (pop)\r\n\r\nhttp://b.example/\n";
        writeFile(f.listPath(), local);
        f.server.setPage("/rsssites.dat", published, "text/plain");

        QVERIFY(f.runOnce());
        QCOMPARE(f.messages.all, QStringList{Completed});
        QCOMPARE(readFile(f.listPath()), published);
        QCOMPARE(readFile(f.backupPath()), local);
        // One close-window call follows a successful replacement, and the run stops on the
        // download label with the bar at 100.
        QCOMPARE(f.closeMainWindowCalls, 1);
        QCOMPARE(f.progress()->value(), 100);
        QCOMPARE(f.label()->text(), QStringLiteral("Dowloading RSS sites..."));
        QCOMPARE(f.server.requestsFor("/rsssites.dat").size(), 1);
        // No temporary files are left behind.
        QCOMPARE(QDir(f.dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }

    void notNewerWritesNothing_data()
    {
        QTest::addColumn<QByteArray>("local");
        QTest::addColumn<QByteArray>("published");
        // Equal counts as not newer: 10 against 10 also ends at Latest.
        QTest::newRow("equal") << QByteArray("10\r\nhttp://old/\r\n") << QByteArray("10\r\nhttp://new/\r\n");
        QTest::newRow("lower") << QByteArray("11\r\nhttp://old/\r\n") << QByteArray("10\r\nhttp://new/\r\n");
    }
    // The run stops at the check step with the bar at 70, before any write.
    void notNewerWritesNothing()
    {
        QFETCH(QByteArray, local);
        QFETCH(QByteArray, published);
        Fixture f;
        writeFile(f.listPath(), local);
        f.server.setPage("/rsssites.dat", published, "text/plain");

        QVERIFY(f.runOnce());
        QCOMPARE(f.messages.all, QStringList{Latest});
        QCOMPARE(readFile(f.listPath()), local);
        QVERIFY(!QFile::exists(f.backupPath()));
        QCOMPARE(f.closeMainWindowCalls, 0);
        QCOMPARE(f.label()->text(), QStringLiteral("Check the new version"));
        QCOMPARE(f.progress()->value(), 70);
    }

    // The first eight rows break the download while the local list is valid. The last four serve a
    // good newer list but give a local list with no readable version, and these must fail too, so
    // a list that cannot be compared is never replaced.
    void failuresLeaveListUntouched_data()
    {
        QTest::addColumn<QByteArray>("local"); // "<missing>" for no file
        QTest::addColumn<QByteArray>("serverCase");
        const QByteArray good = "9\r\nhttp://old/\r\n";
        QTest::newRow("not found") << good << QByteArray("404");
        QTest::newRow("server error") << good << QByteArray("500");
        QTest::newRow("first line not a number") << good << QByteArray("html");
        QTest::newRow("empty body") << good << QByteArray("empty");
        QTest::newRow("body over 1 MiB") << good << QByteArray("huge");
        QTest::newRow("never answers") << good << QByteArray("silent");
        QTest::newRow("redirect loop") << good << QByteArray("loop");
        QTest::newRow("connection refused") << good << QByteArray("refused");
        QTest::newRow("local missing") << QByteArray("<missing>") << QByteArray("ok");
        QTest::newRow("local empty") << QByteArray("") << QByteArray("ok");
        QTest::newRow("local not a number") << QByteArray("version 9\r\nhttp://old/\r\n") << QByteArray("ok");
        QTest::newRow("local empty first line") << QByteArray("\r\n9\r\nhttp://old/\r\n") << QByteArray("ok");
    }
    void failuresLeaveListUntouched()
    {
        QFETCH(QByteArray, local);
        QFETCH(QByteArray, serverCase);
        Fixture f;
        if (local != "<missing>")
            writeFile(f.listPath(), local);
        // A 1.5-second wait lets the silent server case end quickly instead of after the dialog's
        // own deadline.
        f.form.setDownloadWait(std::chrono::milliseconds(1500));

        const QByteArray newer = "10\r\nhttp://new/\r\n";
        HttpResponse response;
        response.contentType = "text/plain";
        if (serverCase == "ok") {
            response.body = newer;
        } else if (serverCase == "404") {
            response.status = 404;
            response.body = newer; // an error status fails even with a list-like body
        } else if (serverCase == "500") {
            response.status = 500;
            response.body = newer;
        } else if (serverCase == "html") {
            response.contentType = "text/html";
            response.body = "<html><body>10</body></html>\r\n";
        } else if (serverCase == "empty") {
            response.body.clear();
        } else if (serverCase == "huge") {
            // The body is MaxListBytes plus the 17 bytes of newer, so it fails on size even though
            // its first line is a valid newer version.
            response.body = newer + QByteArray(sitelistupdate::MaxListBytes, 'x');
        } else if (serverCase == "silent") {
            response.neverAnswer = true;
        } else if (serverCase == "loop") {
            response.status = 302;
            // Redirecting to its own path sends every follow-up request back to the same redirect.
            response.headers.append(qMakePair(QByteArray("Location"), QByteArray("/rsssites.dat")));
        } else if (serverCase == "refused") {
            // A port nobody listens on: start a server, note its port, close it.
            auto *gone = new HttpServer;
            gone->start();
            f.downloadUrl = gone->url(QStringLiteral("/rsssites.dat"));
            // Deleting the server stops it listening, so the saved URL points at a closed port.
            delete gone;
        }
        f.server.setResponse("/rsssites.dat", response);

        QVERIFY(f.runOnce());
        QCOMPARE(f.messages.all, QStringList{Failed});
        QCOMPARE(readFile(f.listPath()), local == "<missing>" ? QByteArray("<missing>") : local);
        QVERIFY(!QFile::exists(f.backupPath()));
        QCOMPARE(f.closeMainWindowCalls, 0);
        // With no local list the folder stays empty; otherwise only the list remains, with no
        // backup or partial download.
        QCOMPARE(QDir(f.dir.path()).entryList(QDir::Files | QDir::Hidden).size(), local == "<missing>" ? 0 : 1);
    }

    // A server that never answers holds the run in its network wait, so only Cancel can end it
    // early.
    void cancelDuringWait()
    {
        Fixture f;
        const QByteArray local = "9\r\nhttp://old/\r\n";
        writeFile(f.listPath(), local);
        HttpResponse silent;
        silent.neverAnswer = true;
        f.server.setResponse("/rsssites.dat", silent);

        QSignalSpy finished(&f.form, &TUpdateForm::runFinished);
        QElapsedTimer clock;
        clock.start();
        f.form.show();
        // Waiting for the request makes sure the run is inside the wait before Cancel is clicked.
        QTRY_COMPARE(f.server.requestsFor("/rsssites.dat").size(), 1);
        QCOMPARE(f.label()->text(), QStringLiteral("Conneting network..."));
        QCOMPARE(f.progress()->value(), 30);
        QVERIFY(f.form.isVisible());
        QTest::mouseClick(f.cancelButton(), Qt::LeftButton);
        QTRY_COMPARE(finished.count(), 1);
        // Well before the 59-second deadline.
        QVERIFY(clock.elapsed() < 20000);
        QCOMPARE(f.messages.all, QStringList{Failed});
        QCOMPARE(f.progress()->value(), 50);
        QTRY_VERIFY(!f.form.isVisible());
        QCOMPARE(readFile(f.listPath()), local);
        QVERIFY(!QFile::exists(f.backupPath()));
    }

    // Cancel outside the wait changes nothing; the next run clears the flag.
    void cancelBeforeRunIsForgotten()
    {
        Fixture f;
        writeFile(f.listPath(), "1\r\n");
        // Version 2 beats 1, so Completed shows that the earlier Cancel had no effect on this run.
        f.server.setPage("/rsssites.dat", "2\r\nhttp://new/\r\n", "text/plain");
        QTest::mouseClick(f.cancelButton(), Qt::LeftButton);
        QVERIFY(f.runOnce());
        QCOMPARE(f.messages.all, QStringList{Completed});
    }

    // The same dialog shown a second time resets its label and bar at once, checked before the
    // event loop runs, and starts a new request.
    void secondShowingStartsAgain()
    {
        Fixture f;
        writeFile(f.listPath(), "10\r\n");
        f.server.setPage("/rsssites.dat", "10\r\n", "text/plain");
        QVERIFY(f.runOnce());
        QCOMPARE(f.messages.all, QStringList{Latest});
        QCOMPARE(f.progress()->value(), 70);

        HttpResponse silent;
        silent.neverAnswer = true;
        f.server.setResponse("/rsssites.dat", silent);
        // The messages are cleared and a fresh spy is created, so only the second run is counted.
        f.messages.clear();
        QSignalSpy finished(&f.form, &TUpdateForm::runFinished);
        f.form.show();
        QCOMPARE(f.progress()->value(), 0);
        QCOMPARE(f.label()->text(), QStringLiteral("Prepare for update..."));
        // Two requests in total: one for each showing.
        QTRY_COMPARE(f.server.requestsFor("/rsssites.dat").size(), 2);
        QCOMPARE(f.progress()->value(), 30);
        QCOMPARE(f.label()->text(), QStringLiteral("Conneting network..."));
        // Esc during the run acts as Cancel and the run still ends normally.
        QTest::keyClick(&f.form, Qt::Key_Escape);
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(f.messages.all, QStringList{Failed});
        QTRY_VERIFY(!f.form.isVisible());
    }
};

VAREMBRA_TEST_MAIN(TestUpdateForm)
#include "tst_updateform.moc"
