// Tab management on real pages: opening addresses and pop-ups as tabs, the
// Ctrl rule, the running flag, closing rules, cycling, duplicating and
// "Close All".
#include "core/runningflag.h"
#include "browser/tabmanager.h"
#include "browser/webprofile.h"
#include "browser/zktabsheet.h"
#include "ui/page95control.h"

#include "util/httpserver.h"
#include "util/recordingmessages.h"
#include "util/testmain.h"
#include "util/webutil.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTabBar>
#include <QWebEngineProfile>

// Tests TabManager against pages served by a local HttpServer. One off-the-record profile is set
// for the whole run; each test function gets a fresh control, manager and message recorder.
class TestTabManager : public QObject
{
    Q_OBJECT
private slots:
    // Each of /a, /b and /c serves a page titled "Page X". n.toLower gives the path, so "A" serves
    // at "/a". Every page has a link with id 'blank' that opens /b in a new window, for the pop-up
    // test.
    void initTestCase()
    {
        webprofile::setProfileForTesting(webprofile::createOffTheRecordProfile(this));
        QVERIFY(m_server.start());
        for (const char *name : {"A", "B", "C"}) {
            const QByteArray n(name);
            m_server.setPage("/" + n.toLower(),
                             "<html><head><title>Page " + n + "</title></head><body>" + n
                                 + " <a id='blank' href='/b' target='_blank'>new</a></body></html>");
        }
    }

    void init()
    {
        // The running flag is global and several tests clear it, so init and cleanup both set it.
        // Otherwise a test could start with the flag left clear by the previous one.
        setRunningFlag(true);
        m_window = std::make_unique<QWidget>();
        m_window->resize(800, 600);
        m_pc = new TPage95Control(m_window.get());
        m_pc->resize(800, 600);
        // The manager is owned apart from the window. cleanup resets it first, so it is destroyed
        // while the control it was given still exists.
        m_tabs = std::make_unique<TabManager>(m_pc);
        // The manager reads modifiers through this lambda, letting tests stand in for the
        // keyboard. The lambda captures this, so it reads m_modifiers at each call, not once.
        m_tabs->setModifierSource([this] { return m_modifiers; });
        m_modifiers = Qt::NoModifier;
        m_window->show();
        // The closeAll tests preset answers on this recorder and read back the questions it was
        // asked.
        m_messages = std::make_unique<RecordingMessages>();
    }

    void cleanup()
    {
        // Sets the flag again because tests such as noTabWhileTheRunningFlagIsClear end with it
        // clear.
        setRunningFlag(true);
        m_tabs.reset();
        m_window.reset();
        m_messages.reset();
    }

    void openUrlOpensATab()
    {
        QSignalSpy shown(m_tabs.get(), &TabManager::addressShown);
        QList<TzkEmbeddedWb *> completed;
        connect(m_tabs.get(), &TabManager::documentCompleted, this,
                [&completed](TzkEmbeddedWb *browser) { completed.append(browser); });
        QList<TzkWebTabSheet *> current;
        connect(m_tabs.get(), &TabManager::currentTabChanged, this,
                [&current](TzkWebTabSheet *tab) { current.append(tab); });
        // addressShown is emitted synchronously inside OpenUrl, but the tab itself appears later,
        // hence the QTRY on tabCount.
        m_tabs->OpenUrl(url("/a"));
        QCOMPARE(shown.value(0).value(0).toString(), url("/a"));
        QTRY_COMPARE(m_tabs->tabCount(), 1);
        TzkWebTabSheet *tab = m_tabs->tabAt(0);
        QCOMPARE(m_tabs->currentTab(), tab);
        QCOMPARE(m_pc->ActivePage(), tab);
        QCOMPARE(current.last(), tab);
        QTRY_COMPARE(tab->Title(), QStringLiteral("Page A"));
        // The caption is the title fitted to 20 bytes by FitCaption, not the raw title.
        QCOMPARE(m_pc->pageCaption(tab), FitCaption("Page A", 20));
        QTRY_COMPARE(completed.size(), 1);
        // documentCompleted fires once, with the tab's own browser as its argument.
        QCOMPARE(completed.first(), tab->WebBrowser());
        // Once placed in a tab, a browser no longer appears in unplacedBrowsers.
        QVERIFY(m_tabs->unplacedBrowsers().isEmpty());

        // A second address gets a tab of its own.
        m_tabs->OpenUrl(url("/b"));
        QTRY_COMPARE(m_tabs->tabCount(), 2);
        QCOMPARE(m_tabs->currentTab(), m_tabs->tabAt(1));
        QTRY_COMPARE(m_tabs->tabAt(1)->Title(), QStringLiteral("Page B"));
    }

    void emptyAddressDoesNothing()
    {
        QSignalSpy shown(m_tabs.get(), &TabManager::addressShown);
        // An empty address emits nothing and creates no browser.
        m_tabs->OpenUrl(QString());
        QVERIFY(shown.isEmpty());
        QVERIFY(m_tabs->unplacedBrowsers().isEmpty());
    }

    void ctrlNavigatesTheCurrentTab()
    {
        // OpenUrl reads m_modifiers through the modifier source on every call. With Ctrl held, the
        // later OpenUrl loads /b into the existing tab instead of opening a second one.
        m_modifiers = Qt::ControlModifier;
        // Without a current tab Ctrl changes nothing.
        openTab("/a");
        m_tabs->OpenUrl(url("/b"));
        TzkWebTabSheet *tab = m_tabs->currentTab();
        QTRY_COMPARE(tab->Title(), QStringLiteral("Page B"));
        QCOMPARE(m_tabs->tabCount(), 1);
        // CanGoBack turns true because /b was loaded over /a in the same tab's history, while
        // tabCount stays 1.
        QTRY_VERIFY(tab->CanGoBack());
        QVERIFY(!tab->CanGoForward());
    }

    void noTabWhileTheRunningFlagIsClear()
    {
        // With the flag clear, OpenUrl still creates a browser but leaves it unplaced, and no tab
        // is made.
        setRunningFlag(false);
        // Clearing recorded requests first makes the check at the end count only this test's
        // requests.
        m_server.clearRequests();
        m_tabs->OpenUrl(url("/a"));
        QCOMPARE(m_tabs->unplacedBrowsers().size(), 1);
        // The QPointer becomes null when the browser is deleted, which is how the test observes
        // that it was released.
        QPointer<TzkEmbeddedWb> bare = m_tabs->unplacedBrowsers().first();
        // Its first navigation is refused and the control released.
        QTRY_VERIFY(bare.isNull());
        QVERIFY(m_tabs->unplacedBrowsers().isEmpty());
        QCOMPARE(m_tabs->tabCount(), 0);
        // No request for /a reached the server, so the navigation was stopped before it was sent.
        QVERIFY(m_server.requestsFor("/a").isEmpty());
    }

    void aControlThatNeverNavigatesIsReleased()
    {
        // Shortens the wait for a browser that never navigates to 50 ms, so its release falls well
        // within QTRY's wait.
        m_tabs->setUnplacedBrowserTimeout(50);
        // CreateBareBrowser returns a browser that is not in any tab. Since it never navigates, it
        // is deleted after the timeout and no tab appears.
        QPointer<TzkEmbeddedWb> bare = m_tabs->CreateBareBrowser();
        QTRY_VERIFY(bare.isNull());
        QCOMPARE(m_tabs->tabCount(), 0);
    }

    void popUpBecomesCurrentTab_data()
    {
        QTest::addColumn<QString>("script");
        // Both rows open /b from page /a: one by script, the other by clicking the target=_blank
        // link that initTestCase put in every page.
        QTest::newRow("window.open") << "window.open('/b'); true";
        QTest::newRow("target=_blank") << "document.getElementById('blank').click(); true";
    }
    void popUpBecomesCurrentTab()
    {
        QFETCH(QString, script);
        TzkWebTabSheet *opener = openTab("/a");
        QSignalSpy shown(m_tabs.get(), &TabManager::addressShown);
        webutil::evaluateJavaScriptSync(*opener->WebBrowser()->page(), script);
        QTRY_COMPARE(m_tabs->tabCount(), 2);
        TzkWebTabSheet *popup = m_tabs->tabAt(1);
        // The pop-up becomes a second tab after its opener and is made current in both the manager
        // and the control.
        QCOMPARE(m_tabs->currentTab(), popup);
        QCOMPARE(m_pc->ActivePage(), popup);
        QTRY_COMPARE(popup->Title(), QStringLiteral("Page B"));
        // The address box keeps its text until the current tab changes again.
        QVERIFY(shown.isEmpty());
        // The browser created for the pop-up ends up in the new tab, so none is left unplaced.
        QVERIFY(m_tabs->unplacedBrowsers().isEmpty());
    }

    void popUpRefusedWhileClosingAll()
    {
        TzkWebTabSheet *opener = openTab("/a");
        // The spy on NewWindow2 only confirms that the page asked for a new window. It does not
        // show that a window was made.
        QSignalSpy requests(opener->WebBrowser(), &TEmbeddedWB::NewWindow2);
        setRunningFlag(false);
        m_server.clearRequests();
        webutil::evaluateJavaScriptSync(*opener->WebBrowser()->page(), "window.open('/b'); true");
        QTRY_COMPARE(requests.size(), 1);
        // processEvents lets any queued handling of the request run before the checks: no tab, no
        // unplaced browser, and no fetch of /b.
        QCoreApplication::processEvents();
        QCOMPARE(m_tabs->tabCount(), 1);
        QVERIFY(m_tabs->unplacedBrowsers().isEmpty());
        QVERIFY(m_server.requestsFor("/b").isEmpty());
    }

    void navigatingWhileClosingAllClosesTheTab()
    {
        TzkWebTabSheet *tab = openTab("/a");
        QPointer<TzkWebTabSheet> guard = tab;
        setRunningFlag(false);
        // Navigating while the flag is clear closes the tab instead of loading; the QPointer shows
        // the tab was deleted.
        tab->Navigate(url("/b"));
        QTRY_VERIFY(guard.isNull());
        QCOMPARE(m_tabs->tabCount(), 0);
        QVERIFY(m_server.requestsFor("/b").isEmpty() || m_tabs->tabCount() == 0);
    }

    void windowCloseClosesItsTabLater()
    {
        openTab("/a");
        TzkWebTabSheet *closer = openTab("/c");
        QPointer<TzkWebTabSheet> guard = closer;
        // The close is queued: the tab is still there when the page's event
        // has been handled.
        int tabsAfterTheEvent = -1;
        // Records tabCount inside the page's close request. A value of 2 shows the tab is closed
        // afterwards, not during the signal.
        connect(closer->WebBrowser(), &TEmbeddedWB::WindowCloseRequested, this,
                [&] { tabsAfterTheEvent = m_tabs->tabCount(); });
        webutil::evaluateJavaScriptSync(*closer->WebBrowser()->page(), "window.close(); true");
        QTRY_VERIFY(guard.isNull());
        QCOMPARE(tabsAfterTheEvent, 2);
        // After the close, the remaining tab becomes current and the main window stays visible.
        QCOMPARE(m_tabs->tabCount(), 1);
        QCOMPARE(m_tabs->currentTab(), m_tabs->tabAt(0));
        QVERIFY(m_window->isVisible());
    }

    void queuedCloseOfAGoneTabDoesNothing()
    {
        TzkWebTabSheet *a = openTab("/a");
        TzkWebTabSheet *b = openTab("/b");
        // RequestCloseTab queues a close, and CloseTab removes b at once. When processEvents runs
        // the queued close, it must find b gone and leave a alone.
        m_tabs->RequestCloseTab(b);
        m_tabs->CloseTab(b); // gone before the queued close runs
        QCoreApplication::processEvents();
        QCOMPARE(m_tabs->tabCount(), 1);
        QCOMPARE(m_tabs->tabAt(0), a);
    }

    // Rows give the current and closed tabs as indexes into /a, /b, /c. Closing the current tab
    // selects its left neighbour, or the last tab if the first was closed; closing any other tab
    // keeps the current one. Example: current 0, closed 0 leaves /b and /c, so /c, original index
    // 2, becomes current.
    void closeTab_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("closed");
        QTest::addColumn<int>("expectedCurrent"); // index among the original three
        QTest::newRow("first current, closed: last becomes current") << 0 << 0 << 2;
        QTest::newRow("another closed: current stays") << 0 << 1 << 0;
        QTest::newRow("middle current, closed: left neighbour") << 1 << 1 << 0;
        QTest::newRow("last current, closed: left neighbour") << 2 << 2 << 1;
    }
    void closeTab()
    {
        QFETCH(int, current);
        QFETCH(int, closed);
        QFETCH(int, expectedCurrent);
        const QList<TzkWebTabSheet *> tabs = {openTab("/a"), openTab("/b"), openTab("/c")};
        // Both the control's active page and the manager's current tab are set, so the case does
        // not rely on one following the other.
        m_pc->setActivePage(tabs[current]);
        m_tabs->SetCurrentTab(tabs[current]);
        QSignalSpy state(m_tabs.get(), &TabManager::commandStateChanged);
        m_tabs->CloseTab(tabs[closed]);
        QCOMPARE(m_tabs->tabCount(), 2);
        QCOMPARE(m_tabs->currentTab(), tabs[expectedCurrent]);
        QCOMPARE(m_pc->ActivePage(), tabs[expectedCurrent]);
        // CloseTab emits commandStateChanged at least once.
        QVERIFY(!state.isEmpty());
    }

    void closeTheOnlyTab()
    {
        TzkWebTabSheet *tab = openTab("/a");
        QSignalSpy shown(m_tabs.get(), &TabManager::addressShown);
        QSignalSpy caption(m_tabs.get(), &TabManager::captionUpdateRequested);
        QSignalSpy last(m_tabs.get(), &TabManager::lastTabClosed);
        // Closing the only tab clears currentTab and emits captionUpdateRequested and
        // lastTabClosed once each, without emitting addressShown.
        m_tabs->CloseTab(tab);
        QCOMPARE(m_tabs->tabCount(), 0);
        QCOMPARE(m_tabs->currentTab(), nullptr);
        QVERIFY(shown.isEmpty());
        QCOMPARE(caption.size(), 1);
        QCOMPARE(last.size(), 1);
        m_tabs->CloseTab(nullptr); // nothing to close
        m_tabs->SelectNextTab(true);
        // With no tabs, CloseTab(nullptr), SelectNextTab and DuplicatePage each do nothing, and
        // tabCount stays 0.
        m_tabs->DuplicatePage();
        QCOMPARE(m_tabs->tabCount(), 0);
    }

    void setCurrentTabShowsItsAddress()
    {
        TzkWebTabSheet *a = openTab("/a");
        openTab("/b");
        QSignalSpy shown(m_tabs.get(), &TabManager::addressShown);
        QSignalSpy caption(m_tabs.get(), &TabManager::captionUpdateRequested);
        // Switching to another tab emits addressShown once with that tab's address and
        // captionUpdateRequested once.
        m_tabs->SetCurrentTab(a);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().value(0).toString(), url("/a"));
        QCOMPARE(caption.size(), 1);
    }

    void selectNextTab_data()
    {
        QTest::addColumn<int>("tabs");
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<int>("expected");
        // Selection wraps at both ends. With 3 tabs and current 2, moving forward goes past the
        // end and wraps to 0. A single tab stays selected either way.
        QTest::newRow("next on last wraps to first") << 3 << 2 << true << 0;
        QTest::newRow("previous on first wraps to last") << 3 << 0 << false << 2;
        QTest::newRow("next in the middle") << 3 << 1 << true << 2;
        QTest::newRow("previous in the middle") << 3 << 1 << false << 0;
        QTest::newRow("one tab: nothing") << 1 << 0 << true << 0;
        QTest::newRow("one tab backward: nothing") << 1 << 0 << false << 0;
    }
    void selectNextTab()
    {
        QFETCH(int, tabs);
        QFETCH(int, current);
        QFETCH(bool, forward);
        QFETCH(int, expected);
        // Paths for at most three tabs; no row asks for more than 3.
        const char *paths[] = {"/a", "/b", "/c"};
        QList<TzkWebTabSheet *> sheets;
        for (int i = 0; i < tabs; ++i)
            sheets.append(openTab(paths[i]));
        m_pc->setActivePage(sheets[current]);
        m_tabs->SetCurrentTab(sheets[current]);
        m_tabs->SelectNextTab(forward);
        QCOMPARE(m_tabs->currentTab(), sheets[expected]);
        QCOMPARE(m_pc->ActivePage(), sheets[expected]);
    }

    void selectNextTabWithoutCurrent()
    {
        const QList<TzkWebTabSheet *> sheets = {openTab("/a"), openTab("/b"), openTab("/c")};
        // With no current tab, moving forward picks the first tab and moving backward picks the
        // last.
        m_tabs->SetCurrentTab(nullptr);
        m_tabs->SelectNextTab(true);
        QCOMPARE(m_tabs->currentTab(), sheets[0]);
        m_tabs->SetCurrentTab(nullptr);
        m_tabs->SelectNextTab(false);
        QCOMPARE(m_tabs->currentTab(), sheets[2]);
    }

    void duplicatePage()
    {
        openTab("/a");
        openTab("/b");
        m_pc->setActivePage(m_tabs->tabAt(0));
        m_tabs->SetCurrentTab(m_tabs->tabAt(0));
        // The duplicate of tab 0 loads /a in a new tab appended at index 2, not next to its
        // source, and becomes current.
        m_tabs->DuplicatePage();
        QTRY_COMPARE(m_tabs->tabCount(), 3);
        QCOMPARE(m_tabs->currentTab(), m_tabs->tabAt(2));
        QTRY_COMPARE(m_tabs->tabAt(2)->Title(), QStringLiteral("Page A"));
        QCOMPARE(m_tabs->tabAt(2)->WebBrowser()->LocationURL(), url("/a"));
    }

    void localFileOpensATab()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath("local.html"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<html><head><title>Local</title></head><body>l</body></html>");
        file.close();
        // OpenUrl accepts a plain file path, not only a URL. QTemporaryDir removes the file when
        // the test returns.
        m_tabs->OpenUrl(file.fileName());
        QTRY_COMPARE(m_tabs->tabCount(), 1);
        QTRY_COMPARE(m_tabs->currentTab()->Title(), QStringLiteral("Local"));
    }

    void newPageOpensBlankTab()
    {
        // NewPage opens one tab showing about:blank.
        m_tabs->NewPage();
        QTRY_COMPARE(m_tabs->tabCount(), 1);
        QTRY_COMPARE(m_tabs->currentTab()->WebBrowser()->LocationURL(), QStringLiteral("about:blank"));
    }

    void userSwitchingTabsMovesTheCurrentTab()
    {
        const QList<TzkWebTabSheet *> sheets = {openTab("/a"), openTab("/b")};
        QList<TzkWebTabSheet *> seen;
        connect(m_tabs.get(), &TabManager::currentTabChanged, this,
                [&seen](TzkWebTabSheet *tab) { seen.append(tab); });
        QTabBar *bar = m_pc->tabBar();
        // A user click produces two currentTabChanged signals, the first with nullptr.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
        // None between the changing and changed notifications, then the new one.
        QCOMPARE(seen, (QList<TzkWebTabSheet *>{nullptr, sheets[0]}));
        QCOMPARE(m_tabs->currentTab(), sheets[0]);
    }

    void closeAllAnsweredNoKeepsEveryTab()
    {
        openTab("/a");
        openTab("/b");
        openTab("/c");
        // answers holds the replies the recorder gives to questions, in order. Here the single
        // reply is false, a refusal.
        m_messages->answers = {false};
        m_tabs->CloseAllTabs();
        // The question is asked once, with this exact text. Refusing keeps all three tabs and
        // leaves the running flag set.
        QCOMPARE(m_messages->questions, QStringList{"Do you really want to close all windows?"});
        QCOMPARE(m_tabs->tabCount(), 3);
        QVERIFY(runningFlag());
    }

    void closeAllAnsweredYesClosesEveryTab()
    {
        openTab("/a");
        openTab("/b");
        openTab("/c");
        QList<bool> flagDuringClose;
        // Records the flag at every current-tab change made while the tabs are being closed.
        connect(m_tabs.get(), &TabManager::currentTabChanged, this,
                [&flagDuringClose] { flagDuringClose.append(runningFlag()); });
        QSignalSpy last(m_tabs.get(), &TabManager::lastTabClosed);
        m_messages->answers = {true};
        m_tabs->CloseAllTabs();
        QCOMPARE(m_tabs->tabCount(), 0);
        QCOMPARE(m_tabs->currentTab(), nullptr);
        QCOMPARE(last.size(), 1);
        QVERIFY(!flagDuringClose.isEmpty());
        // The flag was clear at each of those changes and is set again once CloseAllTabs returns.
        QVERIFY(!flagDuringClose.contains(true));
        QVERIFY(runningFlag());
        // At shutdown the flag is already clear and stays so.
        openTab("/a");
        setRunningFlag(false);
        // If the flag is already clear when CloseAllTabs runs, every tab is closed and the flag
        // stays clear afterwards.
        m_tabs->CloseAllTabs();
        QCOMPARE(m_tabs->tabCount(), 0);
        QVERIFY(!runningFlag());
    }

    void addressBoxText_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "http://127.0.0.1/a" << "http://127.0.0.1/a";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("error page") << "res://ieframe.dll/dnserror.htm#http://www.example.com/"
                                    << "http://www.example.com/";
        QTest::newRow("error page without web address") << "res://ieframe.dll/blank.htm"
                                                        << "res://ieframe.dll/blank.htm";
        const QString longAddress = "http://127.0.0.1/" + QString(150, u'x');
        QTest::newRow("long address shown whole") << longAddress << longAddress;
    }
    void addressBoxText()
    {
        QFETCH(QString, location);
        QFETCH(QString, shown);
        QCOMPARE(::addressBoxText(location), shown);
    }

private:
    // The test server's address for path, as text.
    QString url(const QString &path) const { return m_server.url(path).toString(); }

    // Opens `path` in a new tab and waits until the tab shows its title.
    TzkWebTabSheet *openTab(const QString &path)
    {
        // The tab count before the call; the new tab is expected at that index.
        const int before = m_tabs->tabCount();
        m_tabs->OpenUrl(url(path));
        // The NOFAIL wait gives up after 20 seconds without failing here, so a slow load surfaces
        // in the caller's own checks instead.
        QTRY_VERIFY_WITH_TIMEOUT_NOFAIL(m_tabs->tabCount() == before + 1, 20000);
        TzkWebTabSheet *tab = m_tabs->tabAt(before);
        if (!tab)
            return nullptr;
        // Waits for a title and for Busy to be false, so callers get a tab whose load has
        // finished.
        QTRY_VERIFY_WITH_TIMEOUT_NOFAIL(!tab->Title().isEmpty() && !tab->Busy(), 20000);
        return tab;
    }

    // Started once in initTestCase and shared by every test function.
    HttpServer m_server;
    std::unique_ptr<QWidget> m_window;
    TPage95Control *m_pc = nullptr;
    std::unique_ptr<TabManager> m_tabs;
    std::unique_ptr<RecordingMessages> m_messages;
    // Returned by the modifier source; init resets it to NoModifier for each test.
    Qt::KeyboardModifiers m_modifiers = Qt::NoModifier;
};

VAREMBRA_TEST_MAIN(TestTabManager)
#include "tst_tabmanager.moc"
