// Tabs as the main window drives them: the site list, "New", the tab popup,
// pages that open and close windows, the question at closing, the status
// line, and the "RSS" tab's drag list carrying the window's feed information.
#include "mainwindowfixture.h"

#include "app/actions.h"
#include "browser/webprofile.h"
#include "submit/dragsource.h"

#include "util/httpserver.h"
#include "util/testmain.h"
#include "util/webutil.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWebEngineProfile>

// Gets a new fixture from init() for each test; the tab control reads m_modifiers through the hook
// that openWindow installs, so a test sets the modifiers a site selection sees without holding
// down real keys.
class TestMainTabs : public QObject
{
    Q_OBJECT

    HttpServer m_server;
    std::unique_ptr<MainWindowFixture> m_f;
    // The modifiers the tab control reports; reset to none in init().
    Qt::KeyboardModifiers m_modifiers = Qt::NoModifier;

    QString url(const QString &path) const { return m_server.url(path).toString(); }

    // Creates the fixture's window and gives its tab control a source that returns m_modifiers
    // each time it is asked; a null window gets no hook and is returned as is, so callers QVERIFY
    // it.
    TfrmBrwMain *openWindow()
    {
        TfrmBrwMain *window = m_f->createWindow();
        if (window)
            window->tabs()->setModifierSource([this] { return m_modifiers; });
        return window;
    }

    // Looks the site list up by object name on each call, in the fixture's current window.
    QListWidget *siteList() const { return m_f->window()->findChild<QListWidget *>(QStringLiteral("SiteListBox")); }

    // Gives an empty string for a null tab or a tab without a browser, so waits can compare before
    // any tab exists.
    static QString locationOf(TzkWebTabSheet *tab)
    {
        return tab && tab->WebBrowser() ? tab->WebBrowser()->LocationURL() : QString();
    }

    // Waits until the current tab's page has loaded `address`.
    bool currentTabShows(const QString &address)
    {
        // Polls for up to 20 seconds without failing the test, until the address matches, loading
        // has finished and a document exists; the return repeats the address check so that the
        // caller's QVERIFY reports the result.
        QTRY_VERIFY_WITH_TIMEOUT_NOFAIL(locationOf(m_f->tabs()->currentTab()) == address
                                            && !m_f->tabs()->currentTab()->Busy()
                                            && m_f->tabs()->currentTab()->WebBrowser()->Document(),
                                        20000);
        return locationOf(m_f->tabs()->currentTab()) == address;
    }

    QVariant runInCurrentPage(const QString &script)
    {
        // Runs the script in the current tab's page and waits for its value; there must be a
        // current tab.
        return webutil::evaluateJavaScriptSync(*m_f->tabs()->currentTab()->WebBrowser()->page(), script);
    }

    // Drags row `row` of the "RSS" tab's list and returns what the drag
    // carried (the offscreen platform ends a drag at once).
    QString dragRow(int row)
    {
        // Makes the panel's second page, the RSS tab, current before the list is looked up.
        auto *tabs = m_f->window()->findChild<QTabWidget *>(QStringLiteral("pcFavorite"));
        tabs->setCurrentIndex(1);
        auto *list = m_f->window()->findChild<SoftListBox *>(QStringLiteral("SoftListBox"));
        // Marker strings instead of failures, so the caller's QCOMPARE shows what went wrong.
        if (!list || !list->isVisible())
            return QStringLiteral("<no list>");
        QSignalSpy started(list, &SoftListBox::dragStarted);
        // The centre of the row, in viewport coordinates.
        const QPoint at = list->visualItemRect(list->item(row)).center();
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
        // A two-pixel move after the press is the gesture under test; the spy records any
        // dragStarted it causes.
        QTest::mouseMove(list->viewport(), at + QPoint(2, 0));
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at + QPoint(2, 0));
        // The first argument of the first dragStarted signal is the text the row carried.
        return started.isEmpty() ? QStringLiteral("<no drag>") : started.first().value(0).toString();
    }

private slots:
    void initTestCase()
    {
        // An off-the-record profile for every window this process creates, so nothing is stored
        // between runs.
        webprofile::setProfileForTesting(webprofile::createOffTheRecordProfile(this));
        QVERIFY(m_server.start());
        // Pages a, b and c have the titles "Page A" to "Page C", and each links to /c, which the
        // status line test hovers.
        for (const char *name : {"a", "b", "c"}) {
            const QByteArray n(name);
            m_server.setPage("/" + n, "<html><head><title>Page " + n.toUpper() + "</title></head><body>" + n
                                          + " <a id='link' href='/c'>a link to c</a></body></html>");
        }
    }

    void init()
    {
        m_modifiers = Qt::NoModifier;
        m_f = std::make_unique<MainWindowFixture>();
        QVERIFY(m_f->isValid());
        // The site file is a first line of "7", then the two addresses and a closing empty line;
        // the list then has three rows and the last one is empty.
        QVERIFY(m_f->writeFile(QStringLiteral("rsssites.dat"),
                               "7\r\n" + url("/a").toUtf8() + "\r\n" + url("/b").toUtf8() + "\r\n\r\n"));
    }

    void cleanup() { m_f.reset(); }

    void selectingASiteOpensItInANewTab()
    {
        QVERIFY(openWindow());
        QListWidget *sites = siteList();
        // Three rows: the two addresses and the empty line.
        QCOMPARE(sites->count(), 3);
        QCOMPARE(sites->item(0)->text(), url("/a"));

        // A click on a row, as the user does it.
        QTest::mouseClick(sites->viewport(), Qt::LeftButton, {}, sites->visualItemRect(sites->item(0)).center());
        QTRY_COMPARE(m_f->tabs()->tabCount(), 1);
        QVERIFY(currentTabShows(url("/a")));
        QTRY_COMPARE(m_f->tabs()->currentTab()->Title(), QStringLiteral("Page A"));

        // Moving the selection with the keyboard opens the next site.
        sites->setFocus();
        // Down moves to row 1, which opens /b in a second tab while the first tab keeps /a.
        QTest::keyClick(sites, Qt::Key_Down);
        QTRY_COMPARE(m_f->tabs()->tabCount(), 2);
        QVERIFY(currentTabShows(url("/b")));
        QTRY_COMPARE(locationOf(m_f->tabs()->tabAt(0)), url("/a"));

        // The empty line opens nothing.
        QTest::keyClick(sites, Qt::Key_Down);
        QCOMPARE(sites->currentRow(), 2);
        // Gives a wrong open 200 ms to appear; there must be neither a new tab nor a browser still
        // waiting to be placed.
        QTest::qWait(200);
        QCOMPARE(m_f->tabs()->tabCount(), 2);
        QVERIFY(m_f->tabs()->unplacedBrowsers().isEmpty());
    }

    void selectingASiteWithCtrlNavigatesTheCurrentTab()
    {
        QVERIFY(openWindow());
        QListWidget *sites = siteList();
        // Ctrl without a tab: a new tab as usual.
        m_modifiers = Qt::ControlModifier;
        // setCurrentRow selects a row just as a click does.
        sites->setCurrentRow(1);
        QTRY_COMPARE(m_f->tabs()->tabCount(), 1);
        QVERIFY(currentTabShows(url("/b")));
        TzkWebTabSheet *tab = m_f->tabs()->currentTab();

        // With Ctrl held and a current tab, row 0 loads in that same tab, so the count stays 1 and
        // the tab gains a back entry.
        sites->setCurrentRow(0);
        QVERIFY(currentTabShows(url("/a")));
        QCOMPARE(m_f->tabs()->tabCount(), 1);
        QCOMPARE(m_f->tabs()->currentTab(), tab);
        QTRY_VERIFY(tab->CanGoBack());

        // Without Ctrl the next selection opens a second tab again.
        m_modifiers = Qt::NoModifier;
        sites->setCurrentRow(1);
        QTRY_COMPARE(m_f->tabs()->tabCount(), 2);
    }

    void newButtonOpensABlankPageInANewTab()
    {
        TfrmBrwMain *window = openWindow();
        QVERIFY(window);
        auto *button = window->findChild<QToolButton *>(QStringLiteral("btn_ToolButton6"));
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("New"));
        QVERIFY(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE(m_f->tabs()->tabCount(), 1);
        QVERIFY(currentTabShows(QStringLiteral("about:blank")));
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE(m_f->tabs()->tabCount(), 2);
        // The new tab goes at the end and becomes current.
        QCOMPARE(m_f->tabs()->currentTab(), m_f->tabs()->tabAt(1));
        QVERIFY(currentTabShows(QStringLiteral("about:blank")));
        // The address box shows what was opened.
        auto *address = window->findChild<QComboBox *>(QStringLiteral("cmbURL"));
        QCOMPARE(address->currentText(), QStringLiteral("about:blank"));
    }

    void tabPopupClosesTheCurrentTabOrAll()
    {
        TfrmBrwMain *window = openWindow();
        QVERIFY(window);
        auto *pc = window->findChild<TPage95Control *>(QStringLiteral("pc"));
        QVERIFY(pc);
        QMenu *popup = pc->popTab();
        QStringList captions;
        for (QAction *a : popup->actions()) {
            if (!a->isSeparator())
                captions.append(a->text());
        }
        // Separators are skipped; the two captions must appear in this order.
        QCOMPARE(captions, QStringList({QStringLiteral("Close current tab"), QStringLiteral("Close All")}));

        window->OpenUrl(url("/a"));
        window->OpenUrl(url("/b"));
        window->OpenUrl(url("/c"));
        QTRY_COMPARE(m_f->tabs()->tabCount(), 3);
        QVERIFY(currentTabShows(url("/c")));
        // "Close current tab" is enabled once tabs exist; the wait allows for the update.
        QTRY_VERIFY(popup->actions().at(0)->isEnabled());

        popup->actions().at(0)->trigger();
        // The close takes effect at once; /b, the neighbour, becomes current.
        QCOMPARE(m_f->tabs()->tabCount(), 2);
        QTRY_COMPARE(locationOf(m_f->tabs()->currentTab()), url("/b"));

        // One scripted answer, No: the question is asked and both tabs stay.
        m_f->messages.answers = {false};
        popup->actions().at(1)->trigger();
        QCOMPARE(m_f->messages.questions, QStringList{QStringLiteral("Do you really want to close all windows?")});
        QCOMPARE(m_f->tabs()->tabCount(), 2);

        // With no scripted answer left, Close All goes ahead and removes every tab.
        popup->actions().at(1)->trigger();
        QCOMPARE(m_f->tabs()->tabCount(), 0);
        QCOMPARE(m_f->tabs()->currentTab(), nullptr);
        // With no tab left, both actions are disabled.
        QTRY_VERIFY(!popup->actions().at(0)->isEnabled());
        QVERIFY(!popup->actions().at(1)->isEnabled());
        // Addresses open again afterwards.
        window->OpenUrl(url("/a"));
        QTRY_COMPARE(m_f->tabs()->tabCount(), 1);
    }

    void pagePopupsBecomeCurrentTabs_data()
    {
        QTest::addColumn<QString>("script");
        QTest::newRow("window.open") << QStringLiteral("window.open('/b'); true");
        QTest::newRow("target=_blank") << QStringLiteral(
            "var a = document.createElement('a'); a.href = '/b'; a.target = '_blank';"
            "document.body.appendChild(a); a.click(); true");
    }

    void pagePopupsBecomeCurrentTabs()
    {
        QFETCH(QString, script);
        QVERIFY(openWindow());
        m_f->window()->OpenUrl(url("/a"));
        QVERIFY(currentTabShows(url("/a")));
        TzkWebTabSheet *opener = m_f->tabs()->currentTab();
        // The script ends in true, so a script that didn't run through shows up as false.
        QCOMPARE(runInCurrentPage(script).toBool(), true);
        QTRY_COMPARE(m_f->tabs()->tabCount(), 2);
        QVERIFY(m_f->tabs()->currentTab() != opener);
        // The page's new window becomes a new tab at the end and is current, while the opener
        // keeps its page.
        QCOMPARE(m_f->tabs()->currentTab(), m_f->tabs()->tabAt(1));
        QVERIFY(currentTabShows(url("/b")));
        QTRY_COMPARE(m_f->tabs()->currentTab()->Title(), QStringLiteral("Page B"));
        QCOMPARE(locationOf(opener), url("/a"));
        // The address box shows the current tab's page as it commits, and
        // each tab's own address when the current tab changes.
        auto *address = m_f->window()->findChild<QComboBox *>(QStringLiteral("cmbURL"));
        QTRY_COMPARE(address->currentText(), url("/b"));
        // Moving to the previous tab through the action menu updates the address box at once, with
        // no wait.
        m_f->window()->actMenu()->execute(QStringLiteral("actTabPrev"));
        QCOMPARE(m_f->tabs()->currentTab(), opener);
        QCOMPARE(address->currentText(), url("/a"));
        m_f->window()->actMenu()->execute(QStringLiteral("actTabNext"));
        QCOMPARE(address->currentText(), url("/b"));
    }

    void pageClosingItselfClosesOnlyItsTab()
    {
        TfrmBrwMain *window = openWindow();
        QVERIFY(window);
        window->OpenUrl(url("/a"));
        QVERIFY(currentTabShows(url("/a")));
        QPointer<TzkWebTabSheet> first = m_f->tabs()->currentTab();

        // A window the page opened closes itself.
        runInCurrentPage(QStringLiteral("window.open('/b'); true"));
        QTRY_COMPARE(m_f->tabs()->tabCount(), 2);
        QVERIFY(currentTabShows(url("/b")));
        QPointer<TzkWebTabSheet> popup = m_f->tabs()->currentTab();
        // window.close() from the window the page opened removes only that tab.
        runInCurrentPage(QStringLiteral("window.close(); true"));
        // Waits until the tab object is deleted, not only taken out of the list.
        QTRY_VERIFY(popup.isNull());
        QCOMPARE(m_f->tabs()->tabCount(), 1);
        QCOMPARE(m_f->tabs()->currentTab(), first.data());
        QVERIFY(window->isVisible());

        // The last tab too; the main window stays.
        runInCurrentPage(QStringLiteral("window.close(); true"));
        QTRY_VERIFY(first.isNull());
        QCOMPARE(m_f->tabs()->tabCount(), 0);
        QVERIFY(window->isVisible());
        // A close started by a page raises no question and no message.
        QVERIFY(m_f->messages.all.isEmpty());
        // Still working: a new address gets a tab.
        window->OpenUrl(url("/c"));
        QTRY_COMPARE(m_f->tabs()->tabCount(), 1);
    }

    void closingWithATabAsksOnce_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("No") << false;
        QTest::newRow("Yes") << true;
    }

    void closingWithATabAsksOnce()
    {
        QFETCH(bool, answer);
        TfrmBrwMain *window = openWindow();
        QVERIFY(window);
        window->OpenUrl(url("/a"));
        window->OpenUrl(url("/b"));
        QTRY_COMPARE(m_f->tabs()->tabCount(), 2);
        // A single scripted answer, for the single question expected.
        m_f->messages.answers = {answer};
        // Whatever the answer, the program closes.
        QVERIFY(window->close());
        QVERIFY(!window->isVisible());
        QCOMPARE(m_f->messages.questions, QStringList{QStringLiteral("Do you really want to close all windows?")});
        // Teardown of the window adds no second question or message.
        m_f->destroyWindow();
        QCOMPARE(m_f->messages.all, QStringList{QStringLiteral("Do you really want to close all windows?")});
        // A normal end stores the band layout.
        QVERIFY(m_f->readFile(QStringLiteral("vuduradeze.ini")).contains("[cb0]"));
    }

    void closingWithoutATabAsksNothing()
    {
        TfrmBrwMain *window = openWindow();
        QVERIFY(window);
        window->OpenUrl(url("/a"));
        QTRY_COMPARE(m_f->tabs()->tabCount(), 1);
        // The last tab is closed first, so closing the window afterwards asks nothing.
        m_f->tabs()->CloseTab(m_f->tabs()->currentTab());
        QCOMPARE(m_f->tabs()->tabCount(), 0);
        QVERIFY(window->close());
        m_f->destroyWindow();
        QVERIFY(m_f->messages.all.isEmpty());
    }

    void exitMenuClosesAfterTheQuestion()
    {
        TfrmBrwMain *window = openWindow();
        QVERIFY(window);
        window->OpenUrl(url("/a"));
        QTRY_COMPARE(m_f->tabs()->tabCount(), 1);
        auto *exit = window->findChild<QAction *>(QStringLiteral("mnuExit"));
        QVERIFY(exit);
        // The answer is No, and still the window is gone afterwards.
        m_f->messages.answers = {false};
        exit->trigger();
        QVERIFY(!window->isVisible());
        QCOMPARE(m_f->messages.questions.size(), 1);
    }

    void statusLineShowsTheHoveredLink()
    {
        TfrmBrwMain *window = openWindow();
        QVERIFY(window);
        window->OpenUrl(url("/a"));
        QVERIFY(currentTabShows(url("/a")));
        TzkWebTabSheet *tab = m_f->tabs()->currentTab();
        // The link's centre in page coordinates, rounded to whole pixels.
        const QVariantList r = runInCurrentPage(QStringLiteral(
                                                    "var r = document.getElementById('link').getBoundingClientRect();"
                                                    "[Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)]"))
                                   .toList();
        QCOMPARE(r.size(), 2);
        // The view's focus proxy is the widget that receives mouse input for the page.
        QWidget *view = tab->WebBrowser()->focusProxy();
        QVERIFY(view);
        const QPoint at(r.at(0).toInt(), r.at(1).toInt());
        // The engine needs a move onto the link after a move elsewhere.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                // Every retry moves 200 pixels below the link and then back onto it, until the
                // tab's status panel shows the link's full address, within 10 seconds.
                QTest::mouseMove(view, at + QPoint(0, 200));
                QTest::mouseMove(view, at);
                return tab->StatusPanel()->text() == url("/c");
            }(),
            10000);
    }

    void dragListCarriesTheWindowsFeedInformation()
    {
        TfrmBrwMain *window = openWindow();
        QVERIFY(window);
        // Before any setup: the defaults.
        QCOMPARE(dragRow(0), QStringLiteral("[No category selected]"));
        QCOMPARE(dragRow(1), QStringLiteral("http://"));
        QCOMPARE(dragRow(2), QString());

        // The setup dialog's OK changes what the rows carry.
        QTimer::singleShot(0, window, [window] {
            auto *setup = window->findChild<TSetupForm *>(QStringLiteral("SetupForm"));
            if (!setup || !setup->isVisible())
                return;
            setup->findChild<QComboBox *>(QStringLiteral("ComboBox1"))->setCurrentText(QStringLiteral("News"));
            setup->findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(QStringLiteral("http://127.0.0.1/feed.xml"));
            setup->findChild<QLineEdit *>(QStringLiteral("Edit2"))->setText(QStringLiteral("me@127.0.0.1"));
            // BitBtn1Click is the OK path: the values reach the drag rows and are written to
            // rssetup.ini.
            setup->BitBtn1Click();
        });
        auto *feeds = window->findChild<QAction *>(QStringLiteral("EditSoftwareinformations1"));
        QVERIFY(feeds);
        feeds->trigger();
        QCOMPARE(dragRow(0), QStringLiteral("News"));
        QCOMPARE(dragRow(1), QStringLiteral("http://127.0.0.1/feed.xml"));
        QCOMPARE(dragRow(2), QStringLiteral("me@127.0.0.1"));
        QVERIFY(m_f->readFile(QStringLiteral("rssetup.ini")).contains("feed.xml"));

        // Cancel changes nothing.
        QTimer::singleShot(0, window, [window] {
            auto *setup = window->findChild<TSetupForm *>(QStringLiteral("SetupForm"));
            if (!setup || !setup->isVisible())
                return;
            setup->findChild<QLineEdit *>(QStringLiteral("Edit1"))->setText(QStringLiteral("http://127.0.0.1/other.xml"));
            // BitBtn2Click cancels, so the edited feed address is dropped and row 1 keeps the
            // saved value.
            setup->BitBtn2Click();
        });
        feeds->trigger();
        QCOMPARE(dragRow(1), QStringLiteral("http://127.0.0.1/feed.xml"));
    }

    void storedFeedInformationReachesTheDragList()
    {
        // A setup file that exists before the window is created fills all three rows at start.
        QVERIFY(m_f->writeFile(QStringLiteral("rssetup.ini"),
                               "[RSS]\r\nCategory=Blogs\r\nURL=http://127.0.0.1/mine.xml\r\nEMail=a@127.0.0.1\r\n"));
        QVERIFY(openWindow());
        QCOMPARE(dragRow(0), QStringLiteral("Blogs"));
        QCOMPARE(dragRow(1), QStringLiteral("http://127.0.0.1/mine.xml"));
        QCOMPARE(dragRow(2), QStringLiteral("a@127.0.0.1"));
    }
};

// Provides main() for this test class.
VAREMBRA_TEST_MAIN(TestMainTabs)
#include "tst_maintabs.moc"
