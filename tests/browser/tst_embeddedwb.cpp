// The browser control against real pages: navigation events (frames and
// cancel included), new-window requests, title, progress, back/forward state,
// window.close() and the find bar.
#include "browser/embeddedwb.h"
#include "browser/webprofile.h"
#include "ui/findbar.h"

#include "util/httpserver.h"
#include "util/testmain.h"
#include "util/webutil.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QWebEngineProfile>

namespace {

// One BeforeNavigate2 report as recorded by NavigationLog; the tests pick out frame loads by
// finding entries whose mainFrame is false.
struct Navigation
{
    QUrl url;
    bool mainFrame;
};

// Records every BeforeNavigate2 and cancels those whose path is in `blocked`.
struct NavigationLog
{
    // The lambda captures this by pointer, so a NavigationLog must stay where it was built; a copy
    // would not receive reports. The connection's context is the control, so the connection is
    // dropped when the control is destroyed.
    explicit NavigationLog(TEmbeddedWB &wb)
    {
        QObject::connect(&wb, &TEmbeddedWB::BeforeNavigate2, &wb,
                         [this](const QUrl &url, bool mainFrame, bool *cancel) {
                             log.append({url, mainFrame});
                             // Only the URL path is compared, so blocking "/b" cancels that path
                             // whatever the host or query. Setting *cancel asks the control to
                             // drop the navigation before any request is sent, which the cancel
                             // tests check on the server side.
                             if (blocked.contains(url.path()))
                                 *cancel = true;
                         });
    }
    // Paths come out in recording order with duplicates kept, one per log entry, so an index found
    // here is also the index of the same report in log.
    QStringList paths() const
    {
        QStringList result;
        for (const Navigation &n : log)
            result.append(n.url.path());
        return result;
    }
    QList<Navigation> log;
    QStringList blocked;
};

} // namespace

class TestEmbeddedWB : public QObject
{
    Q_OBJECT
private slots:
    // Every test builds its own control, so the one off-the-record profile installed here is
    // shared by all of them. Pages are registered once: /a links to /b, /frames embeds /inner,
    // /opener has a target=_blank link to /b, /find holds "apple" in three casings, and /closer is
    // a plain page for window.close().
    void initTestCase()
    {
        m_profile = webprofile::createOffTheRecordProfile(this);
        webprofile::setProfileForTesting(m_profile);
        QVERIFY(m_server.start());
        m_server.setPage("/a", "<html><head><title>Page A</title></head><body>A <a id='l' href='/b'>b</a></body></html>");
        m_server.setPage("/b", "<html><head><title>Page B</title></head><body>B</body></html>");
        m_server.setPage("/frames", "<html><head><title>Frames</title></head><body>"
                                    "<iframe src='/inner'></iframe></body></html>");
        m_server.setPage("/inner", "<html><body>inner</body></html>");
        m_server.setPage("/opener", "<html><head><title>Opener</title></head><body>"
                                    "<a id='blank' href='/b' target='_blank'>new</a></body></html>");
        m_server.setPage("/find", "<html><head><title>Find</title></head><body>"
                                  "apple Apple APPLE pear</body></html>");
        m_server.setPage("/closer", "<html><head><title>Closer</title></head><body>c</body></html>");
    }

    void navigationEventsOfAnUnplacedControl()
    {
        // A control in no window still reports navigations before they start.
        TEmbeddedWB wb;
        NavigationLog nav(wb);
        QSignalSpy complete(&wb, &TEmbeddedWB::DocumentComplete);
        QSignalSpy titles(&wb, &TEmbeddedWB::TitleChange);
        QSignalSpy progress(&wb, &TEmbeddedWB::ProgressChange);
        // A fresh control has loaded nothing, so it has no document yet.
        QCOMPARE(wb.Document(), nullptr);

        wb.Navigate2(m_server.url("/frames").toString());
        // BeforeNavigate2 arrives asynchronously after Navigate2 returns, so QTRY_VERIFY spins the
        // event loop until the first report is in.
        QTRY_VERIFY(!nav.log.isEmpty());
        QCOMPARE(nav.log.first().url, m_server.url("/frames"));
        QVERIFY(nav.log.first().mainFrame);
        // The iframe's own report may come after DocumentComplete, hence the polling check for
        // "/inner" that follows.
        QVERIFY(complete.wait(20000));
        QTRY_VERIFY(nav.paths().contains("/inner"));
        // Works because paths() and log line up one to one.
        const Navigation frame = nav.log.at(nav.paths().indexOf("/inner"));
        QVERIFY(!frame.mainFrame);

        QVERIFY(!wb.Busy());
        QVERIFY(wb.Document() != nullptr);
        QCOMPARE(wb.LocationURL(), m_server.url("/frames").toString());
        QCOMPARE(wb.LocationName(), QStringLiteral("Frames"));
        QTRY_VERIFY(titles.contains(QVariantList{QStringLiteral("Frames")}));
        // At least two reports are needed so that the first and the last can be different events.
        QVERIFY(progress.size() >= 2);
        QCOMPARE(progress.first().at(1).toInt(), 100); // loading
        QCOMPARE(progress.last().at(1).toInt(), 0);    // done
    }

    void busyWhileLoading()
    {
        // The 1500 ms server delay leaves a window during which Busy() must read true; QTRY_VERIFY
        // polls inside that window.
        HttpResponse slow;
        slow.body = "<html><head><title>Slow</title></head><body>s</body></html>";
        slow.delayMs = 1500;
        m_server.setResponse("/slow", slow);
        TEmbeddedWB wb;
        QSignalSpy complete(&wb, &TEmbeddedWB::DocumentComplete);
        wb.Navigate2(m_server.url("/slow").toString());
        QTRY_VERIFY(wb.Busy());
        QVERIFY(complete.wait(20000));
        QVERIFY(!wb.Busy());
    }

    void cancelledNavigationSendsNoRequest()
    {
        TEmbeddedWB wb;
        NavigationLog nav(wb);
        nav.blocked << "/b";
        // Clears the server's request record so that requestsFor below sees only requests made by
        // this test.
        m_server.clearRequests();
        wb.Navigate2(m_server.url("/b").toString());
        // Exactly one report is expected, for the blocked path, with nothing after it.
        QTRY_COMPARE(nav.paths(), QStringList{"/b"});
        // Load something else to be sure the cancelled request had its chance.
        QSignalSpy complete(&wb, &TEmbeddedWB::DocumentComplete);
        // A second navigation that completes gives a cancelled request time to reach the server if
        // it was going to. The title then shows that the control settled on /a.
        wb.Navigate2(m_server.url("/a").toString());
        QVERIFY(complete.wait(20000));
        QVERIFY(m_server.requestsFor("/b").isEmpty());
        QCOMPARE(wb.LocationName(), QStringLiteral("Page A"));
    }

    void cancelledFrameLoadsNoFrame()
    {
        TEmbeddedWB wb;
        NavigationLog nav(wb);
        nav.blocked << "/inner";
        m_server.clearRequests();
        QSignalSpy complete(&wb, &TEmbeddedWB::DocumentComplete);
        wb.Navigate2(m_server.url("/frames").toString());
        // The page is expected to finish loading even though its iframe was cancelled.
        QVERIFY(complete.wait(20000));
        QTRY_VERIFY(nav.paths().contains("/inner"));
        // /inner was never fetched, and /frames was fetched only once, so cancelling the frame did
        // not reload the parent page.
        QVERIFY(m_server.requestsFor("/inner").isEmpty());
        QCOMPARE(m_server.requestsFor("/frames").size(), 1);
    }

    void newWindowRequest_data()
    {
        // Each row is a script run in the opener page. The trailing "true" makes the script's
        // result a plain boolean rather than a window object or undefined.
        QTest::addColumn<QString>("script");
        QTest::newRow("window.open") << "window.open('/b'); true";
        QTest::newRow("target=_blank") << "document.getElementById('blank').click(); true";
    }
    void newWindowRequest()
    {
        QFETCH(QString, script);
        TEmbeddedWB wb;
        QSignalSpy complete(&wb, &TEmbeddedWB::DocumentComplete);
        wb.Navigate2(m_server.url("/opener").toString());
        QVERIFY(complete.wait(20000));

        TEmbeddedWB *popup = nullptr;
        QList<Navigation> popupNavigations;
        // The handler builds the control that is to host the pop-up and hands it back through
        // ppDisp. It also logs that control's navigations, which is how the test sees the pop-up
        // load /b.
        connect(&wb, &TEmbeddedWB::NewWindow2, this, [&](TEmbeddedWB **ppDisp, bool *) {
            popup = new TEmbeddedWB;
            connect(popup, &TEmbeddedWB::BeforeNavigate2, this,
                    [&](const QUrl &url, bool mainFrame, bool *) { popupNavigations.append({url, mainFrame}); });
            *ppDisp = popup;
        });
        webutil::evaluateJavaScriptSync(*wb.page(), script);
        QTRY_VERIFY(popup != nullptr);
        // The handler allocated the pop-up with no parent, so this owner deletes it when the test
        // ends.
        std::unique_ptr<TEmbeddedWB> owner(popup);
        // The new control reports the pop-up's navigation as its own.
        QTRY_VERIFY(!popupNavigations.isEmpty());
        QCOMPARE(popupNavigations.first().url, m_server.url("/b"));
        QTRY_COMPARE(popup->LocationName(), QStringLiteral("Page B"));
    }

    void cancelledNewWindowOpensNothing()
    {
        TEmbeddedWB wb;
        QSignalSpy complete(&wb, &TEmbeddedWB::DocumentComplete);
        wb.Navigate2(m_server.url("/opener").toString());
        QVERIFY(complete.wait(20000));
        int requests = 0;
        // Declines every new-window request and counts how many the control raised.
        connect(&wb, &TEmbeddedWB::NewWindow2, this, [&](TEmbeddedWB **, bool *cancel) {
            ++requests;
            *cancel = true;
        });
        m_server.clearRequests();
        webutil::evaluateJavaScriptSync(*wb.page(), "window.open('/b'); true");
        QTRY_COMPARE(requests, 1);
        // Gives a stray request 300 ms to reach the server before the test checks that none
        // arrived.
        QTest::qWait(300);
        QVERIFY(m_server.requestsFor("/b").isEmpty());
    }

    void backForwardState()
    {
        TEmbeddedWB wb;
        bool canBack = false, canForward = false;
        // Each report carries the command and its new enable state. The two flags keep the latest
        // state for back and forward and start false, as they should for a fresh control.
        connect(&wb, &TEmbeddedWB::CommandStateChange, this, [&](int command, bool enable) {
            if (command == CSC_NAVIGATEBACK)
                canBack = enable;
            else if (command == CSC_NAVIGATEFORWARD)
                canForward = enable;
        });
        QSignalSpy complete(&wb, &TEmbeddedWB::DocumentComplete);
        wb.Navigate2(m_server.url("/a").toString());
        QVERIFY(complete.wait(20000));
        // With one history entry there is nothing to go back or forward to.
        QVERIFY(!canBack);
        QVERIFY(!canForward);
        wb.Navigate2(m_server.url("/b").toString());
        QVERIFY(complete.wait(20000));
        QTRY_VERIFY(canBack);
        QVERIFY(!canForward);
        wb.GoBack();
        // Going back to the first entry should enable forward and disable back.
        QTRY_VERIFY(canForward);
        QTRY_VERIFY(!canBack);
        QTRY_COMPARE(wb.LocationName(), QStringLiteral("Page A"));
        wb.GoForward();
        QTRY_VERIFY(!canForward);
        QTRY_COMPARE(wb.LocationName(), QStringLiteral("Page B"));
    }

    void windowCloseIsReported()
    {
        TEmbeddedWB wb;
        QSignalSpy complete(&wb, &TEmbeddedWB::DocumentComplete);
        QSignalSpy close(&wb, &TEmbeddedWB::WindowCloseRequested);
        wb.Navigate2(m_server.url("/closer").toString());
        QVERIFY(complete.wait(20000));
        webutil::evaluateJavaScriptSync(*wb.page(), "window.close(); true");
        // The signal may already have been emitted while the script ran synchronously, so the test
        // waits only if it has not yet been seen.
        QVERIFY(close.count() > 0 || close.wait(10000));
    }

    void findBarCountsMatches()
    {
        TEmbeddedWB wb;
        // The find bar is a child widget, and isVisible() is only true once its parent is shown,
        // so the control is sized and shown first.
        wb.resize(600, 400);
        wb.show();
        QSignalSpy complete(&wb, &TEmbeddedWB::DocumentComplete);
        wb.Navigate2(m_server.url("/find").toString());
        QVERIFY(complete.wait(20000));
        wb.Find();
        QVERIFY(wb.findBar());
        QVERIFY(wb.findBar()->isVisible());
        QSignalSpy searched(wb.findBar(), &FindBar::searched);
        // Column 0 of a searched report is the current match and column 1 the total, as "1 of 3"
        // shows. The helper returns -1 before any report so that QTRY_COMPARE keeps polling.
        auto last = [&searched](int column) { return searched.isEmpty() ? -1 : searched.last().at(column).toInt(); };
        wb.findBar()->edit()->setText("apple");
        wb.findBar()->findNext();
        // The default search ignores case, so "apple Apple APPLE" gives 3 matches, and the first
        // findNext lands on match 1.
        QTRY_COMPARE(last(1), 3);
        QCOMPARE(wb.findBar()->resultText(), QStringLiteral("1 of 3"));
        wb.findBar()->findNext();
        QTRY_COMPARE(last(0), 2);
        wb.findBar()->findPrevious();
        QTRY_COMPARE(last(0), 1);
        wb.findBar()->matchCase()->setChecked(true); // searches again
        // With case matching on, only the lowercase "apple" counts, so the total drops to 1.
        QTRY_COMPARE(last(1), 1);
        wb.findBar()->edit()->setText("plum");
        wb.findBar()->findNext();
        QTRY_COMPARE(last(1), 0);
        QCOMPARE(wb.findBar()->resultText(), QStringLiteral("No matches"));
        wb.findBar()->close();
        QVERIFY(!wb.findBar()->isVisible());
    }

    void propertiesDialogDescribesThePage()
    {
        TEmbeddedWB wb;
        QSignalSpy complete(&wb, &TEmbeddedWB::DocumentComplete);
        wb.Navigate2(m_server.url("/a").toString());
        QVERIFY(complete.wait(20000));
        wb.Properties();
        // Properties() is expected to open a dialog as a child of the control named
        // "pageProperties", whose labels are found by object name.
        auto *dialog = wb.findChild<QDialog *>("pageProperties");
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel *>("title")->text(), QStringLiteral("Page A"));
        QCOMPARE(dialog->findChild<QLabel *>("address")->text(), m_server.url("/a").toString());
        // Type and size may be filled in after the dialog opens, hence the polling.
        QTRY_COMPARE(dialog->findChild<QLabel *>("type")->text(), QStringLiteral("text/html; charset=UTF-8"));
        const QByteArray body = "<html><head><title>Page A</title></head><body>A <a id='l' href='/b'>b</a></body></html>";
        // body repeats the page served at /a, so its byte count is the served size, formatted in
        // the default locale.
        QTRY_COMPARE(dialog->findChild<QLabel *>("size")->text(), QLocale().formattedDataSize(body.size()));
    }

    void commandsWithoutDocumentDoNothing()
    {
        TEmbeddedWB wb;
        // With no page loaded, each command should return without opening a dialog, and Find
        // should not create a find bar.
        wb.SaveAs();
        wb.Print();
        wb.PageSetup();
        wb.Properties();
        wb.Copy();
        wb.SelectAll();
        wb.Find();
        QVERIFY(wb.findChildren<QDialog *>().isEmpty());
        QCOMPARE(wb.findBar(), nullptr);
    }

    void cleanupTestCase()
    {
        // Removes the testing profile that initTestCase installed.
        webprofile::setProfileForTesting(nullptr);
    }

private:
    QWebEngineProfile *m_profile = nullptr;
    // Shared by every test, so registered pages and recorded requests carry over between tests;
    // tests that count requests clear the record first.
    HttpServer m_server;
};

VAREMBRA_TEST_MAIN(TestEmbeddedWB)
#include "tst_embeddedwb.moc"
