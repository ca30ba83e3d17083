// "Update RSS sites" from the main window's Help menu, against a published
// list on the local server ([Update] URL of the settings file).
#include "mainwindowfixture.h"

#include "browser/webprofile.h"
#include "submit/update/updateform.h"

#include "util/httpserver.h"
#include "util/testmain.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QSignalSpy>
#include <QToolButton>
#include <QWebEngineProfile>

namespace {
// Each list starts with its version number, followed by one site per line. The update in the first
// test happens only if versions are compared as numbers, because as text "10" sorts before "9".
const QByteArray LocalList = "9\r\nhttp://127.0.0.1:1/old/\r\n";
const QByteArray PublishedList = "10\r\nhttp://127.0.0.1:1/new1/\r\nhttp://127.0.0.1:1/new2/\r\n";
} // namespace

class TestMainUpdate : public QObject
{
    Q_OBJECT

    HttpServer m_server;
    // Rebuilt in init() and dropped in cleanup(), so every test starts with fresh files and no
    // window.
    std::unique_ptr<MainWindowFixture> m_f;

    QString url(const QString &path) const { return m_server.url(path).toString(); }

    // Writes the local site list and a settings file whose [Update] URL points at `published` on
    // the local server. Returns false if either write fails, which the callers turn into a test
    // failure.
    bool prepare(const QByteArray &local, const QString &published)
    {
        return m_f->writeFile(QStringLiteral("rsssites.dat"), local)
            && m_f->writeFile(appinfo::SettingsFileName,
                              QByteArray(MainWindowFixture::QuietSettings) + "[Update]\r\nURL="
                                  + url(published).toUtf8() + "\r\n");
    }

    // Help > "Update RSS sites", as the user chooses it; returns once the
    // run's message has been shown.
    bool runUpdate()
    {
        // The action is matched by its visible text, not an object name, so changing the menu
        // caption breaks this lookup. If several actions match, the last one wins.
        auto *help = m_f->window()->findChild<QMenu *>(QStringLiteral("mnuHelp"));
        QAction *update = nullptr;
        for (QAction *a : help->actions()) {
            if (a->text() == QStringLiteral("Update RSS sites"))
                update = a;
        }
        if (!update)
            return false;
        // The spy has to exist before trigger() so that it records the emission. wait() returns
        // false once the 30 s run out.
        auto *form = m_f->window()->updateForm();
        QSignalSpy finished(form, &TUpdateForm::runFinished);
        update->trigger();
        return finished.wait(30000);
    }

private slots:
    void initTestCase()
    {
        // An off-the-record profile keeps browser data off the disk for the whole test case.
        webprofile::setProfileForTesting(webprofile::createOffTheRecordProfile(this));
        QVERIFY(m_server.start());
        // sites10 is newer than the local list (version 9), sites9 has the same version, sites8 is
        // older and lists no sites. garbage.dat is HTML with no content type. /missing.dat is
        // never registered, so it is what the "not found" row requests.
        m_server.setPage("/sites10.dat", PublishedList, "text/plain");
        m_server.setPage("/sites9.dat", "9\r\nhttp://127.0.0.1:1/other/\r\n", "text/plain");
        m_server.setPage("/sites8.dat", "8\r\n", "text/plain");
        m_server.setPage("/garbage.dat", "<html><body>not a list</body></html>");
    }

    void init()
    {
        m_f = std::make_unique<MainWindowFixture>();
        QVERIFY(m_f->isValid());
        // Clearing the log makes requestsFor() count only the current test's downloads.
        m_server.clearRequests();
    }

    void cleanup() { m_f.reset(); }

    void newerListReplacesTheLocalOneAndTheProgramEnds()
    {
        QVERIFY(prepare(LocalList, QStringLiteral("/sites10.dat")));
        TfrmBrwMain *window = m_f->createWindow();
        QVERIFY(window);
        QCOMPARE(window->findChild<QListWidget *>(QStringLiteral("SiteListBox"))->count(), 1);

        QVERIFY(runUpdate());
        // Exactly one download per run. The new list replaces rsssites.dat, and the old content
        // moves to rsssites.dat.bak.
        QCOMPARE(m_server.requestsFor("/sites10.dat").size(), 1);
        QCOMPARE(m_f->messages.informed, QStringList{QStringLiteral("Update completed! Please restart the program.")});
        QCOMPARE(m_f->readFile(QStringLiteral("rsssites.dat")), PublishedList);
        QCOMPARE(m_f->readFile(QStringLiteral("rsssites.dat.bak")), LocalList);
        // The main window closes, which ends the program; no tab, no question.
        QTRY_VERIFY(!window->isVisible());
        QTRY_VERIFY(!window->updateForm()->isVisible());
        QCOMPARE(m_f->messages.questions, QStringList());
        // The list in the window stays what was loaded at start.
        QCOMPARE(window->findChild<QListWidget *>(QStringLiteral("SiteListBox"))->count(), 1);

        // The next start shows the new list.
        m_f->destroyWindow();
        // A new window reads the same files again and now finds the two sites of PublishedList.
        window = m_f->createWindow();
        QVERIFY(window);
        QCOMPARE(window->findChild<QListWidget *>(QStringLiteral("SiteListBox"))->count(), 2);
    }

    void listNotNewerChangesNothing_data()
    {
        QTest::addColumn<QString>("published");
        QTest::newRow("same version") << QStringLiteral("/sites9.dat");
        QTest::newRow("older version") << QStringLiteral("/sites8.dat");
    }

    void listNotNewerChangesNothing()
    {
        QFETCH(QString, published);
        QVERIFY(prepare(LocalList, published));
        TfrmBrwMain *window = m_f->createWindow();
        QVERIFY(window);
        // Opening a page gives a tab that must outlive the update run, which shows that a run that
        // changes nothing leaves the browsing state alone.
        window->OpenUrl(url("/sites9.dat"));
        QTRY_COMPARE(window->tabs()->tabCount(), 1);

        QVERIFY(runUpdate());
        QCOMPARE(m_f->messages.informed, QStringList{QStringLiteral("Current version is the lastest version.")});
        QCOMPARE(m_f->readFile(QStringLiteral("rsssites.dat")), LocalList);
        QVERIFY(!QFile::exists(m_f->path(QStringLiteral("rsssites.dat.bak"))));
        // The dialog closes by itself; the window and its tab stay.
        QTRY_VERIFY(!window->updateForm()->isVisible());
        QVERIFY(window->isVisible());
        QCOMPARE(window->tabs()->tabCount(), 1);
        QVERIFY(m_f->messages.questions.isEmpty());
    }

    void failureLeavesTheLocalListAlone_data()
    {
        QTest::addColumn<QByteArray>("local");
        QTest::addColumn<QString>("published");
        QTest::newRow("not found") << LocalList << QStringLiteral("/missing.dat");
        QTest::newRow("not a list") << LocalList << QStringLiteral("/garbage.dat");
        // A local version that is not a number fails even against a valid newer list, so nothing
        // is written before both versions have been read.
        QTest::newRow("local version not a number") << QByteArray("nine\r\nhttp://127.0.0.1:1/\r\n")
                                                    << QStringLiteral("/sites10.dat");
        // An empty local file also counts as an error and stays empty.
        QTest::newRow("local list empty") << QByteArray() << QStringLiteral("/sites10.dat");
    }

    void failureLeavesTheLocalListAlone()
    {
        QFETCH(QByteArray, local);
        QFETCH(QString, published);
        QVERIFY(prepare(local, published));
        TfrmBrwMain *window = m_f->createWindow();
        QVERIFY(window);
        QVERIFY(runUpdate());
        QCOMPARE(m_f->messages.informed, QStringList{QStringLiteral("Error in update!")});
        QCOMPARE(m_f->readFile(QStringLiteral("rsssites.dat")), local);
        QVERIFY(!QFile::exists(m_f->path(QStringLiteral("rsssites.dat.bak"))));
        QTRY_VERIFY(!window->updateForm()->isVisible());
        QVERIFY(window->isVisible());

        // A second run starts afresh and gives the same answer.
        m_f->messages.clear();
        QVERIFY(runUpdate());
        QCOMPARE(m_f->messages.informed, QStringList{QStringLiteral("Error in update!")});
        QCOMPARE(m_f->readFile(QStringLiteral("rsssites.dat")), local);
    }

    void unreachableServerIsAFailure()
    {
        // A port nobody listens on: take one from a server that then stops.
        QString deadUrl;
        {
            // The server lives only inside this block. Its port is free once the block ends, and
            // the request to it then fails.
            HttpServer dead;
            QVERIFY(dead.start());
            deadUrl = dead.url(QStringLiteral("/sites.dat")).toString();
        }
        QVERIFY(m_f->writeFile(QStringLiteral("rsssites.dat"), LocalList));
        QVERIFY(m_f->writeFile(appinfo::SettingsFileName,
                               QByteArray(MainWindowFixture::QuietSettings) + "[Update]\r\nURL=" + deadUrl.toUtf8()
                                   + "\r\n"));
        TfrmBrwMain *window = m_f->createWindow();
        QVERIFY(window);
        QVERIFY(runUpdate());
        QCOMPARE(m_f->messages.informed, QStringList{QStringLiteral("Error in update!")});
        QCOMPARE(m_f->readFile(QStringLiteral("rsssites.dat")), LocalList);
        QVERIFY(window->isVisible());
    }
};

VAREMBRA_TEST_MAIN(TestMainUpdate)
#include "tst_mainupdate.moc"
