// The feed tools from the main window: "Submission" > "Ping update
// services..." with the user's ledger, and "Update RSS sites" bringing
// pingservers.dat up to date when [Update] PingURL is set.
#include "mainwindowfixture.h"

#include "browser/webprofile.h"
#include "submit/ledger/ledger.h"
#include "submit/ping/pingform.h"
#include "submit/update/updateform.h"

#include "util/pingserver.h"
#include "util/testmain.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QTreeWidget>

// Each test builds a fresh MainWindowFixture, writes its data files, then creates the window; one
// server serves the feed and update lists, and the other takes the pings.
class TestMainPing : public QObject
{
    Q_OBJECT

    HttpServer m_feed;
    HttpServer m_service;
    std::unique_ptr<MainWindowFixture> m_f;

    // Finds an action by its shown text in the menu with that object name; returns null if no
    // action has that text.
    QAction *menuAction(const char *menu, const QString &text) const
    {
        for (QAction *a : m_f->window()->findChild<QMenu *>(QLatin1String(menu))->actions()) {
            if (a->text() == text)
                return a;
        }
        return nullptr;
    }

    // The text of column 1 for each row of the ping form's service list, top to bottom.
    QStringList results() const
    {
        QStringList out;
        auto *list = m_f->window()->pingForm()->findChild<QTreeWidget *>(QStringLiteral("ServiceList"));
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out.append(list->topLevelItem(i)->text(1));
        return out;
    }

private slots:
    void initTestCase()
    {
        // Off-the-record profile, so no browser data from the tests stays on disk.
        webprofile::setProfileForTesting(webprofile::createOffTheRecordProfile(this));
        QVERIFY(m_feed.start());
        QVERIFY(m_service.start());
        // The channel title, "Wharf", is what the ping is expected to send as its first parameter.
        m_feed.setPage("/feed.xml", "<rss version='2.0'><channel><title>Wharf</title><link>http://wharf.test/</link>"
                                    "<item/></channel></rss>", "application/rss+xml");
        // Each list starts with a number: the local rsssites.dat also starts with 9 and the update
        // expects no change there, while pingservers.dat starts with 3 and is replaced by this
        // list starting with 10.
        m_feed.setPage("/ping10.dat", "10\r\nhttp://127.0.0.1:1/new/\r\n", "text/plain");
        m_feed.setPage("/sites9.dat", "9\r\nhttp://127.0.0.1:1/site/\r\n", "text/plain");
        // The service accepts every ping.
        makePingService(m_service, PingServerMode::Accept);
    }

    void init()
    {
        m_f = std::make_unique<MainWindowFixture>();
        QVERIFY(m_f->isValid());
    }

    void cleanup() { m_f.reset(); }

    void pingFromTheSubmissionMenu()
    {
        QVERIFY(m_f->writeFile(appinfo::FeedFileName,
                               "[RSS]\r\nURL=" + m_feed.url(QStringLiteral("/feed.xml")).toEncoded() + "\r\n"));
        // A list of one service at the fixture's /RPC2 address.
        QVERIFY(m_f->writeFile(QStringLiteral("pingservers.dat"), "1\r\n" + m_service.url(QStringLiteral("/RPC2")).toEncoded() + "\r\n"));
        TfrmBrwMain *window = m_f->createWindow();
        QVERIFY(window);
        QAction *ping = menuAction("mnuSubmission", QStringLiteral("Ping update services..."));
        QVERIFY(ping);
        // Cleared so the request count below counts only pings.
        m_service.clearRequests();

        ping->trigger();
        PingForm *form = window->pingForm();
        QVERIFY(form);
        QVERIFY(form->isVisible());
        QSignalSpy finished(form, &PingForm::runFinished);
        // Up to 60 seconds for the whole run.
        QVERIFY(finished.wait(60000));
        QCOMPARE(results(), QStringList{"ok"});
        // The first parameter of the first call sent is the feed's title.
        QCOMPARE(parseReceivedCall(m_service.requests().first().body).params.first(), QStringLiteral("Wharf"));

        // Kept in the user's ledger: a new window sees the ping and skips it.
        m_f->destroyWindow();
        window = m_f->createWindow();
        QVERIFY(window);
        menuAction("mnuSubmission", QStringLiteral("Ping update services..."))->trigger();
        QSignalSpy again(window->pingForm(), &PingForm::runFinished);
        QVERIFY(again.wait(60000));
        // The second window finds the earlier ping and skips it, so the service still has only one
        // request.
        QCOMPARE(results(), QStringList{"skipped"});
        QCOMPARE(m_service.requests().size(), 1);
        // The fixture's own ledger, not the user's.
        QVERIFY(Ledger::defaultPath().startsWith(m_f->dataPath(QString())));
        QVERIFY(QFile::exists(Ledger::defaultPath()));
    }

    void updateAlsoBringsThePingList()
    {
        // The same leading 9 as the server's site list, so the site list counts as current.
        QVERIFY(m_f->writeFile(QStringLiteral("rsssites.dat"), "9\r\nhttp://127.0.0.1:1/site/\r\n"));
        QVERIFY(m_f->writeFile(QStringLiteral("pingservers.dat"), "3\r\nhttp://127.0.0.1:1/old/\r\n"));
        QVERIFY(m_f->writeFile(appinfo::SettingsFileName,
                               QByteArray(MainWindowFixture::QuietSettings) + "[Update]\r\nURL="
                                   + m_feed.url(QStringLiteral("/sites9.dat")).toEncoded() + "\r\nPingURL="
                                   + m_feed.url(QStringLiteral("/ping10.dat")).toEncoded() + "\r\n"));
        TfrmBrwMain *window = m_f->createWindow();
        QVERIFY(window);
        // The spy is made before the trigger, so a run that finishes at once is not missed.
        QSignalSpy finished(window->updateForm(), &TUpdateForm::runFinished);
        menuAction("mnuHelp", QStringLiteral("Update RSS sites"))->trigger();
        QVERIFY(finished.wait(30000));
        // The site list's own run and message are those of the site list alone.
        QCOMPARE(m_f->messages.informed, QStringList{QStringLiteral("Current version is the lastest version.")});
        // Waited for after the run ends, because the ping list may be written later than the
        // finish signal.
        QTRY_COMPARE_WITH_TIMEOUT(m_f->readFile(QStringLiteral("pingservers.dat")),
                                  QByteArray("10\r\nhttp://127.0.0.1:1/new/\r\n"), 30000);
        // The previous list is kept unchanged in a .bak file next to the new one.
        QCOMPARE(m_f->readFile(QStringLiteral("pingservers.dat.bak")), QByteArray("3\r\nhttp://127.0.0.1:1/old/\r\n"));
    }
};

VAREMBRA_TEST_MAIN(TestMainPing)
#include "tst_mainping.moc"
