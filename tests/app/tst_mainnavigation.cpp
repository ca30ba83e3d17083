// Navigation commands, the address box and the keyboard on the real main
// window: the commands' enabled rules, Back/Forward/Stop on real pages, what
// Enter, "Go" and Ctrl+Enter open, and the keys the window takes for itself.
#include "app/actions.h"
#include "ui/ieaddress.h"

#include "util/httpserver.h"
#include "util/mainwindowenv.h"
#include "util/recordingmessages.h"
#include "util/testmain.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QLineEdit>
#include <QToolButton>

namespace {
// Base settings for every window these tests start; startWindow appends a test's own sections
// after this text, so a test can add [HotURL] or [MstURL] without repeating these.
const QByteArray QuietIni = "[Internet Config]\nOption=0\n[PROGRAM]\nMaximized=0\nWidth=900\nHeight=600\n";

// Records the key presses a widget receives.
class KeyRecorder : public QObject
{
public:
    // Key codes in the order they arrived; tests compare the whole list, so a repeated key shows
    // up twice.
    QList<int> keys;

protected:
    // Always returns false, so the event still reaches the widget; the filter only watches.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress)
            keys.append(static_cast<QKeyEvent *>(event)->key());
        return false;
    }
};

// Sends each character as its own key click to the native window, so the focused widget gets real
// key presses, unlike setText. Characters outside Latin-1 turn into 0 through toLatin1, so only
// Latin-1 text is sent as written.
void typeInto(QWindow *window, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}
} // namespace

// Shares one HTTP server across all tests, but init and cleanup give each test its own
// environment, message recorder and window, so settings and tabs never carry over.
class TestMainNavigation : public QObject
{
    Q_OBJECT

    HttpServer m_server;
    // Handed to prepareProfile once in initTestCase and kept alive for the whole run.
    LoopbackOnlyInterceptor m_interceptor;
    std::unique_ptr<MainWindowEnv> m_env;
    std::unique_ptr<RecordingMessages> m_messages;
    std::unique_ptr<TfrmBrwMain> m_window;
    // The Ctrl state OpenUrl sees, read through the lambda set in startWindow. Setting
    // ControlModifier makes OpenUrl load into the current tab instead of a new one. It stays set
    // until the next init, so any later OpenUrl in the same test acts the same way.
    Qt::KeyboardModifiers m_modifiers = Qt::NoModifier;

    // Absolute address of `path` on the local server, as a string, because OpenUrl, LocationURL
    // and the address box all deal in strings.
    QString url(const char *path) const { return m_server.url(QString::fromLatin1(path)).toString(); }
    // Looked up by object name each time, so it returns null if the window has no child of that
    // name.
    TIEAddress *addressBox() const { return m_window->findChild<TIEAddress *>("cmbURL"); }
    // Key clicks go to the native window rather than a widget, so they pass through the window's
    // own key handling first.
    QWindow *win() const { return m_window->windowHandle(); }

    // Starts the window with the given settings (beyond the quiet ones).
    bool startWindow(const QByteArray &extraIni = {})
    {
        // Written before createWindow, so the new window starts with these settings; on failure no
        // window is made.
        if (!m_env->writeIni(QuietIni + extraIni))
            return false;
        m_window = m_env->createWindow();
        // OpenUrl reads the Ctrl key here instead of from the keyboard.
        m_window->tabs()->setModifierSource([this] { return m_modifiers; });
        // The caller fails the test on false; m_window is set even then, and cleanup destroys it.
        return MainWindowEnv::start(*m_window);
    }

    // Opens `path` in a new tab and waits for its title.
    TzkWebTabSheet *openTab(const char *path)
    {
        // The new tab is expected at index `before`, the end of the tab row.
        const int before = m_window->tabs()->tabCount();
        m_window->OpenUrl(url(path));
        // 15 seconds for the tab to appear; returns null so the caller's QVERIFY fails instead of
        // using a missing tab.
        if (!QTest::qWaitFor([&] { return m_window->tabs()->tabCount() == before + 1; }, 15000))
            return nullptr;
        TzkWebTabSheet *tab = m_window->tabs()->tabAt(before);
        // path + 1 skips the leading slash, so "/a" waits for "Page a", the title initTestCase
        // gave that page.
        const QString title = QStringLiteral("Page ") + QString::fromLatin1(path + 1);
        // The title alone is not enough: the tab must also be idle, or the enabled rules would
        // still show a busy tab.
        if (!QTest::qWaitFor([&] { return tab->Title() == title && !tab->Busy(); }, 15000))
            return nullptr;
        return tab;
    }

    // Object names of the enabled actions in actMenu, in menu order; enabledRules sorts both lists
    // before comparing them.
    QStringList enabledActions() const
    {
        QStringList names;
        for (QAction *action : m_window->actMenu()->actions()) {
            if (action->isEnabled())
                names.append(action->objectName());
        }
        return names;
    }

private slots:
    void initTestCase()
    {
        MainWindowEnv::prepareProfile(this, &m_interceptor);
        QVERIFY(m_server.start());
        // Each page's title is "Page " plus its name, which is what openTab waits for.
        for (const char *name : {"a", "b", "c", "hot4", "hot5", "hot7", "home"})
            m_server.setPage(QByteArray("/") + name,
                             QByteArray("<html><head><title>Page ") + name + "</title></head><body>x</body></html>");
        // A request to /slow is never answered, so its tab stays busy for as long as the test
        // needs; the busy, Stop and dropped-command tests all rely on this.
        HttpResponse slow;
        slow.neverAnswer = true;
        m_server.setResponse("/slow", slow);
    }

    void init()
    {
        m_env = std::make_unique<MainWindowEnv>();
        QVERIFY(m_env->isValid());
        m_messages = std::make_unique<RecordingMessages>();
        // Reset here because tests leave Ctrl set once they have used it.
        m_modifiers = Qt::NoModifier;
        // So requestsFor counts only the requests made during this test.
        m_server.clearRequests();
    }

    void cleanup()
    {
        // The window is destroyed before the environment that created it.
        m_window.reset();
        m_env.reset();
        m_messages.reset();
    }

    // ---- Enabled rules ----------------------------------------------------

    void enabledRules_data()
    {
        // A base situation, optionally followed by "+address" to put focus in the address box
        // before reading the actions.
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QStringList>("enabled");

        // Each group is the extra set one situation adds; every row's expected list is a sum of
        // them.
        const QStringList always{"actShowFavorite", "actGoMaster"};
        const QStringList pageIdle{"actSave", "actPrint", "actCopy", "actSelectAll", "actFind"};
        const QStringList tabOpen{"actRefresh", "actStop",       "actClosePage", "actPageSetup",
                                  "actProperties", "actCloseAll", "actDupPage"};
        const QStringList twoTabs{"actTabNext", "actTabPrev"};

        QTest::newRow("no tab") << "none" << always;
        // Focus in the address box alone turns on the page commands even with no tab, because Copy
        // and Select All then act on the box.
        QTest::newRow("no tab, address box focused") << "none+address" << always + pageIdle;
        QTest::newRow("idle tab") << "tab" << always + pageIdle + tabOpen;
        QTest::newRow("idle tab, address box focused") << "tab+address" << always + pageIdle + tabOpen;
        // A busy tab has the tab commands but none of the page commands; focusing the address box
        // does not bring them back, as the next row shows.
        QTest::newRow("busy tab") << "busy" << always + tabOpen;
        QTest::newRow("busy tab, address box focused") << "busy+address" << always + tabOpen;
        // Back and Forward are each enabled only when the tab has history in that direction.
        QTest::newRow("tab that can go back") << "back" << always + pageIdle + tabOpen + QStringList{"actGoBack"};
        QTest::newRow("tab that can go forward") << "forward" << always + pageIdle + tabOpen + QStringList{"actGoFrwr"};
        QTest::newRow("two tabs") << "two" << always + pageIdle + tabOpen + twoTabs;
    }
    void enabledRules()
    {
        QFETCH(QString, situation);
        QFETCH(QStringList, enabled);
        QVERIFY(startWindow());
        // "tab+address" gives "tab", and "none" stays "none"; both "none" rows fall through the
        // branches below with no tab open.
        const QString base = situation.section('+', 0, 0);
        if (base == "tab" || base == "two" || base == "back" || base == "forward") {
            TzkWebTabSheet *tab = openTab("/a");
            QVERIFY(tab);
            if (base == "two")
                QVERIFY(openTab("/b"));
            if (base == "back" || base == "forward") {
                // Ctrl makes /b load in the same tab, which gives that tab a Back entry.
                m_modifiers = Qt::ControlModifier;
                m_window->OpenUrl(url("/b"));
                QTRY_VERIFY(tab->Title() == "Page b" && tab->CanGoBack() && !tab->Busy());
            }
            if (base == "forward") {
                // Going back from b gives the Forward state, with Back now disabled.
                m_window->action("actGoBack")->trigger();
                QTRY_VERIFY(tab->Title() == "Page a" && tab->CanGoForward() && !tab->CanGoBack() && !tab->Busy());
            }
        } else if (base == "busy") {
            // The slow page opens a tab that stays busy.
            m_window->OpenUrl(url("/slow"));
            QTRY_COMPARE(m_window->tabs()->tabCount(), 1);
            QTRY_VERIFY(m_window->tabs()->tabAt(0)->Busy());
        }
        if (situation.endsWith("+address")) {
            addressBox()->setFocus();
            QTRY_VERIFY(m_window->addressBoxHasFocus());
        }
        // Sorted on both sides, because menu order and the order the groups were added differ.
        QStringList actual = enabledActions();
        actual.sort();
        enabled.sort();
        QCOMPARE(actual, enabled);
    }

    // ---- Back, Forward, Stop ----------------------------------------------

    void backAndForwardAcrossTwoPages()
    {
        QVERIFY(startWindow());
        TzkWebTabSheet *tab = openTab("/a");
        QVERIFY(tab);
        // Ctrl keeps /b in the same tab, which the tab count below confirms.
        m_modifiers = Qt::ControlModifier;
        m_window->OpenUrl(url("/b"));
        QTRY_VERIFY(tab->Title() == "Page b" && tab->CanGoBack());
        QCOMPARE(m_window->tabs()->tabCount(), 1);

        // The Back button, then Alt+Right through the window.
        auto *back = m_window->findChild<QToolButton *>("btn_actGoBack");
        QVERIFY(back);
        // Waited for, because the button's enabled state can follow the page load only after a
        // delay.
        QTRY_VERIFY(back->isEnabled());
        back->click();
        QTRY_COMPARE(tab->Title(), QString("Page a"));
        QTRY_VERIFY(m_window->action("actGoFrwr")->isEnabled());
        // Back at the first entry, Back is off while Forward is on.
        QVERIFY(!m_window->action("actGoBack")->isEnabled());
        // Alt+Right goes forward through the window's own key handling, not through a button.
        QTest::keyClick(win(), Qt::Key_Right, Qt::AltModifier);
        QTRY_COMPARE(tab->Title(), QString("Page b"));
        // Checks the address as well as the title, so it is really /b that was reloaded from
        // history.
        QCOMPARE(tab->WebBrowser()->LocationURL(), url("/b"));
        QTRY_VERIFY(!m_window->action("actGoFrwr")->isEnabled());
    }

    void stopDuringASlowPage_data()
    {
        // True presses Esc on the window; false clicks the Stop button.
        QTest::addColumn<bool>("byKey");
        QTest::newRow("Stop button") << false;
        QTest::newRow("Esc") << true;
    }
    void stopDuringASlowPage()
    {
        QFETCH(bool, byKey);
        QVERIFY(startWindow());
        m_window->OpenUrl(url("/slow"));
        QTRY_COMPARE(m_window->tabs()->tabCount(), 1);
        TzkWebTabSheet *tab = m_window->tabs()->tabAt(0);
        QTRY_VERIFY(tab->Busy());
        // Waits until the server holds the open request, so Stop acts on a load that is really in
        // progress.
        QTRY_COMPARE(m_server.requestsFor("/slow").size(), 1);
        if (byKey) {
            QTest::keyClick(win(), Qt::Key_Escape);
        } else {
            auto *stop = m_window->findChild<QToolButton *>("btn_actStop");
            QVERIFY(stop && stop->isEnabled());
            stop->click();
        }
        // Stopping clears Busy, which brings back the page commands such as Save.
        QTRY_VERIFY(!tab->Busy());
        QTRY_VERIFY(m_window->action("actSave")->isEnabled());
        // Stopping shows no message.
        QVERIFY(m_messages->all.isEmpty());
    }

    void escWithoutATabReachesTheFocusedWidget()
    {
        QVERIFY(startWindow());
        // Focus goes to a plain line edit, so the window has no address-box reason to keep the
        // key.
        auto *edit = m_window->findChild<QLineEdit *>("Edit1");
        QVERIFY(edit);
        edit->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), edit);
        KeyRecorder recorder;
        // Watches exactly what reaches the edit after the window has had its turn.
        edit->installEventFilter(&recorder);
        QTest::keyClick(win(), Qt::Key_Escape);
        // With no tab, the window lets Esc through, and the edit gets it exactly once.
        QCOMPARE(recorder.keys, QList<int>{Qt::Key_Escape});

        // With a tab, Esc is the window's: it stops the page.
        QVERIFY(openTab("/a"));
        edit->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), edit);
        // Cleared so only the second press is checked.
        recorder.keys.clear();
        QTest::keyClick(win(), Qt::Key_Escape);
        // With a tab open, the window consumes Esc and the edit sees nothing.
        QVERIFY(recorder.keys.isEmpty());
    }

    // ---- Address box ------------------------------------------------------------

    void enterOpensTheTrimmedAddressInANewTab()
    {
        QVERIFY(startWindow());
        QVERIFY(openTab("/a"));
        TIEAddress *box = addressBox();
        box->setFocus();
        QTRY_VERIFY(m_window->addressBoxHasFocus());
        // Emptied so the typed text is all that the box holds.
        box->lineEdit()->clear();
        // Typed with blanks on both sides to show that Enter trims them.
        typeInto(win(), "  " + url("/b") + "  ");
        // The blanks stay in the box until Enter.
        QCOMPARE(box->visibleText(), "  " + url("/b") + "  ");
        QTest::keyClick(win(), Qt::Key_Return);
        // Without Ctrl, Enter opens a second tab even though one is already open.
        QTRY_COMPARE(m_window->tabs()->tabCount(), 2);
        QTRY_COMPARE(m_window->tabs()->tabAt(1)->Title(), QString("Page b"));
        // The new tab becomes the current one.
        QCOMPARE(m_window->tabs()->currentTab(), m_window->tabs()->tabAt(1));
        // After Enter, the box shows the trimmed address.
        QCOMPARE(box->visibleText(), url("/b"));
    }

    void goPassesTheTextAsTyped()
    {
        QVERIFY(startWindow());
        TIEAddress *box = addressBox();
        // Set without focus or key presses, so only the button acts on it.
        box->lineEdit()->setText("  " + url("/b") + " ");
        auto *go = m_window->findChild<QToolButton *>("btnGo");
        QVERIFY(go);
        QCOMPARE(go->text(), QString("Go"));
        go->click();
        // Shown as it was passed, blanks and all; the engine reads past them.
        QCOMPARE(box->visibleText(), "  " + url("/b") + " ");
        // The stored text keeps the blanks too, not only what is shown.
        QCOMPARE(box->storedText(), "  " + url("/b") + " ");
        QTRY_COMPARE(m_window->tabs()->tabCount(), 1);
        QTRY_COMPARE(m_window->tabs()->tabAt(0)->Title(), QString("Page b"));

        // A blank entry opens nothing.
        box->lineEdit()->setText("   ");
        box->setFocus();
        QTRY_VERIFY(m_window->addressBoxHasFocus());
        QTest::keyClick(win(), Qt::Key_Return);
        // Still 1, the single opening from Go above.
        QCOMPARE(MainWindowEnv::openedCount(*m_window), 1);
    }

    void ctrlEnterNavigatesTheCurrentTab()
    {
        QVERIFY(startWindow());
        TzkWebTabSheet *tab = openTab("/a");
        QVERIFY(tab);
        TIEAddress *box = addressBox();
        box->setFocus();
        QTRY_VERIFY(m_window->addressBoxHasFocus());
        box->lineEdit()->clear();
        typeInto(win(), url("/c"));
        // Set as well as the key modifier, because OpenUrl reads Ctrl from m_modifiers, not from
        // the key event.
        m_modifiers = Qt::ControlModifier;
        QTest::keyClick(win(), Qt::Key_Return, Qt::ControlModifier);
        QTRY_COMPARE(tab->Title(), QString("Page c"));
        // Loaded in place: still one tab and no browser left waiting for a tab.
        QCOMPARE(m_window->tabs()->tabCount(), 1);
        QVERIFY(m_window->tabs()->unplacedBrowsers().isEmpty());
    }

    void inputMethodFix_data()
    {
        QTest::addColumn<QString>("text");
        // Key by key through typeInto, or all at once with setText and then a single End key
        // press.
        QTest::addColumn<bool>("typed"); // key by key, or put in at once
        QTest::addColumn<QString>("expected");
        QTest::newRow("typed wrong") << "wrong" << true << "www";
        QTest::newRow("pasted wrong") << "wrong" << false << "www";
        QTest::newRow("pasted wrongly") << "wrongly" << false << "wrongly";
        QTest::newRow("pasted ???") << "???" << false << "http";
        QTest::newRow("pasted Wrong") << "Wrong" << false << "Wrong";
    }
    void inputMethodFix()
    {
        QFETCH(QString, text);
        QFETCH(bool, typed);
        QFETCH(QString, expected);
        QVERIFY(startWindow());
        TIEAddress *box = addressBox();
        box->setFocus();
        QTRY_VERIFY(m_window->addressBoxHasFocus());
        if (typed) {
            typeInto(win(), text);
        } else {
            // The pasted path puts in the whole text with no key press, then moves the cursor to 0
            // so the End press below has something to move.
            box->lineEdit()->setText(text);
            box->lineEdit()->setCursorPosition(0);
            // This single key press is the one key event the box gets on the pasted path.
            QTest::keyClick(win(), Qt::Key_End);
        }
        QCOMPARE(box->visibleText(), expected);
        // The cursor ends after the replaced text, for example at 3 for "www".
        QCOMPARE(box->lineEdit()->cursorPosition(), expected.size());
        // Replacing the text never opens a page.
        QCOMPARE(MainWindowEnv::openedCount(*m_window), 0);
    }

    void typedAddressesComeBackAfterARestart()
    {
        QVERIFY(startWindow());
        addressBox()->setFocus();
        QTRY_VERIFY(m_window->addressBoxHasFocus());
        typeInto(win(), url("/a"));
        // Enter both opens the tab and records the address as typed.
        QTest::keyClick(win(), Qt::Key_Return);
        QTRY_COMPARE(m_window->tabs()->tabCount(), 1);
        // The window must agree to close; a second window is then started on the same m_env, so it
        // reads the same settings files.
        QVERIFY(m_window->close());
        m_window.reset();

        QVERIFY(startWindow());
        TIEAddress *box = addressBox();
        // Exactly one typed address is kept, and it is also the box's only list item.
        QCOMPARE(box->typedAddresses(), QStringList{url("/a")});
        QCOMPARE(box->count(), 1);
        QCOMPARE(box->itemText(0), url("/a"));
    }

    void openUrlAndSwitchingTabsShowTheAddress()
    {
        QVERIFY(startWindow());
        TIEAddress *box = addressBox();
        m_window->OpenUrl(url("/a"));
        // The box changes at once, before the tab even exists.
        QCOMPARE(box->visibleText(), url("/a"));
        QCOMPARE(box->storedText(), url("/a"));
        QTRY_COMPARE(m_window->tabs()->tabCount(), 1);
        m_window->OpenUrl(url("/b"));
        QCOMPARE(box->visibleText(), url("/b"));
        QTRY_COMPARE(m_window->tabs()->tabCount(), 2);
        QTRY_COMPARE(m_window->tabs()->tabAt(1)->Title(), QString("Page b"));
        QTRY_COMPARE(m_window->tabs()->tabAt(0)->Title(), QString("Page a"));

        // Text typed over the address is dropped when the tab changes.
        box->lineEdit()->setText("typed over");
        // Ctrl+Tab from the last tab wraps to the first.
        QTest::keyClick(win(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(m_window->tabs()->currentTab(), m_window->tabs()->tabAt(0));
        // Both the shown and the stored text follow the newly current tab.
        QCOMPARE(box->visibleText(), url("/a"));
        QCOMPARE(box->storedText(), url("/a"));
    }

    // ---- Keys of the window -------------------------------------------------

    void functionKeys_data()
    {
        QTest::addColumn<int>("key");
        // An empty value means the key must open nothing.
        QTest::addColumn<QByteArray>("opens"); // path, or empty: nothing
        QTest::newRow("F7") << int(Qt::Key_F7) << QByteArray("/hot7");
        // F4 and F5 have addresses set below, yet pressing them opens nothing; F8 has no address
        // set at all.
        QTest::newRow("F4") << int(Qt::Key_F4) << QByteArray();
        QTest::newRow("F5") << int(Qt::Key_F5) << QByteArray();
        QTest::newRow("F8 without an address") << int(Qt::Key_F8) << QByteArray();
    }
    void functionKeys()
    {
        QFETCH(int, key);
        QFETCH(QByteArray, opens);
        // Sets up F4, F5 and F7; no row expects either of the first two to be requested.
        QVERIFY(startWindow(QStringLiteral("[HotURL]\nF4=%1\nF5=%2\nF7=%3\n")
                                .arg(url("/hot4"), url("/hot5"), url("/hot7"))
                                .toUtf8()));
        // The key is kept in the table as an int, so it is cast back here.
        QTest::keyClick(win(), Qt::Key(key));
        if (opens.isEmpty()) {
            QCOMPARE(MainWindowEnv::openedCount(*m_window), 0);
        } else {
            QTRY_COMPARE(m_window->tabs()->tabCount(), 1);
            QTRY_COMPARE(m_server.requestsFor(opens).size(), 1);
        }
        // Whatever key was pressed, the F4 and F5 pages are never requested.
        QVERIFY(m_server.requestsFor("/hot4").isEmpty());
        QVERIFY(m_server.requestsFor("/hot5").isEmpty());
    }

    void tabKeys()
    {
        QVERIFY(startWindow());
        TzkWebTabSheet *a = openTab("/a");
        TzkWebTabSheet *b = openTab("/b");
        TzkWebTabSheet *c = openTab("/c");
        QVERIFY(a && b && c);
        TabManager *tabs = m_window->tabs();
        // The last tab opened is current.
        QCOMPARE(tabs->currentTab(), c);

        // From c, the last tab, Ctrl+Tab wraps to a.
        QTest::keyClick(win(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(tabs->currentTab(), a);
        // Alt+W moves right, a to b; Alt+Q moves left, b to a, and then from a it wraps to c.
        QTest::keyClick(win(), Qt::Key_W, Qt::AltModifier);
        QCOMPARE(tabs->currentTab(), b);
        QTest::keyClick(win(), Qt::Key_Q, Qt::AltModifier);
        QCOMPARE(tabs->currentTab(), a);
        QTest::keyClick(win(), Qt::Key_Q, Qt::AltModifier);
        QCOMPARE(tabs->currentTab(), c);

        // Alt+X closes the current tab; its left neighbour follows.
        QTest::keyClick(win(), Qt::Key_X, Qt::AltModifier);
        // Closing c leaves a and b, with b current.
        QCOMPARE(tabs->tabCount(), 2);
        QCOMPARE(tabs->currentTab(), b);

        // Ctrl+K asks first; No keeps every tab, Yes closes them all.
        m_messages->answers = {false};
        QTest::keyClick(win(), Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(m_messages->questions, QStringList{"Do you really want to close all windows?"});
        QCOMPARE(tabs->tabCount(), 2);
        m_messages->answers = {true};
        QTest::keyClick(win(), Qt::Key_K, Qt::ControlModifier);
        // A second question, answered Yes, closes every tab.
        QCOMPARE(m_messages->questions.size(), 2);
        QCOMPARE(tabs->tabCount(), 0);
        QCOMPARE(tabs->currentTab(), nullptr);
        // With no tab left, the window title goes back to the program's own title.
        QCOMPARE(m_window->windowTitle(), QString("Varembra RSS Submitter 1.0"));
    }

    void altDFocusesTheAddressBox()
    {
        QVERIFY(startWindow());
        // Focus starts elsewhere, so the move to the address box can be seen.
        auto *edit = m_window->findChild<QLineEdit *>("Edit1");
        edit->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), edit);
        QTest::keyClick(win(), Qt::Key_D, Qt::AltModifier);
        QTRY_VERIFY(m_window->addressBoxHasFocus());
    }

    void homePagesFromKeyAndButton_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("Alt+Home") << true;
        QTest::newRow("Home button") << false;
    }
    void homePagesFromKeyAndButton()
    {
        QFETCH(bool, byKey);
        // A home address is given under [MstURL], so the Home command has a page to open.
        QVERIFY(startWindow(QStringLiteral("[MstURL]\nfirst=%1\n").arg(url("/home")).toUtf8()));
        // Starting the window opens nothing by itself.
        QCOMPARE(MainWindowEnv::openedCount(*m_window), 0);
        if (byKey) {
            QTest::keyClick(win(), Qt::Key_Home, Qt::AltModifier);
        } else {
            auto *home = m_window->findChild<QToolButton *>("btn_actGoMaster");
            QVERIFY(home);
            QCOMPARE(home->text(), QString("Home"));
            home->click();
        }
        // Counted right after the key or click, without waiting, and exactly one page is opened.
        QCOMPARE(MainWindowEnv::openedCount(*m_window), 1);
        QTRY_COMPARE(m_window->tabs()->tabCount(), 1);
        QTRY_COMPARE(m_window->tabs()->tabAt(0)->Title(), QString("Page home"));
    }

    // ---- Copy, File/Open ----------------------------------------------------------

    void copyFromTheAddressBoxTakesTheWholeText()
    {
        QVERIFY(startWindow());
        TIEAddress *box = addressBox();
        box->setFocus();
        QTRY_VERIFY(m_window->addressBoxHasFocus());
        box->lineEdit()->setText("http://127.0.0.1/whole/address");
        // Only the first four characters are selected, yet Ctrl+C copies all of the text.
        box->lineEdit()->setSelection(0, 4);
        // A known value first, so a clipboard left over from earlier cannot pass the check.
        QGuiApplication::clipboard()->setText("before");
        QTest::keyClick(win(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("http://127.0.0.1/whole/address"));
        QCOMPARE(MainWindowEnv::openedCount(*m_window), 0);
    }

    void fileOpenOpensALocalFileInATab()
    {
        QVERIFY(startWindow());
        // The file name has a space, which the address check below has to cope with.
        const QString path = m_env->programDir() + "/local page.htm";
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<html><head><title>Local file</title></head><body>here</body></html>");
        file.close();

        QAction *open = m_window->findChild<QAction *>("mnuOpen");
        QVERIFY(open);
        QCOMPARE(open->text(), QString("&Open..."));
        // Ctrl+O is sent through the window, not by triggering the action directly.
        QTest::keyClick(win(), Qt::Key_O, Qt::ControlModifier);
        QFileDialog *dialog = nullptr;
        // Assigns dialog inside the condition and waits until it is shown.
        QTRY_VERIFY((dialog = m_window->findChild<QFileDialog *>("dlgOpenHtmls")) && dialog->isVisible());
        QCOMPARE(m_window->findChildren<QFileDialog *>().size(), 1);
        // Nothing opens before a file is picked.
        QCOMPARE(m_window->tabs()->tabCount(), 0);
        // The user types the file's full path and presses Enter.
        auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
        QVERIFY(name);
        // Typed into the dialog's file-name field by key presses, as a user would.
        QTest::keyClicks(name, path);
        QTest::keyClick(name, Qt::Key_Return);
        QTRY_COMPARE(m_window->tabs()->tabCount(), 1);
        QTRY_COMPARE(m_window->tabs()->tabAt(0)->Title(), QString("Local file"));
        // Compared as QUrl rather than as strings, so the space in the path does not depend on how
        // the string spells it.
        QCOMPARE(QUrl(m_window->tabs()->tabAt(0)->WebBrowser()->LocationURL()), QUrl::fromLocalFile(path));
    }

    // ---- Commands with nothing to act on -------------------------------------------

    void browserCommandsWithoutATabDoNothing()
    {
        QVERIFY(startWindow());
        // Taken before any command runs, so a new dialog or window would change the list.
        const QWidgetList before = QApplication::topLevelWidgets();
        // Every command that needs a tab, triggered directly even though disabled: none opens a
        // page, shows a message or adds a window.
        for (const char *name : {"actGoBack", "actGoFrwr", "actRefresh", "actStop", "actSave", "actPrint",
                                 "actClosePage", "actCopy", "actSelectAll", "actFind", "actPageSetup",
                                 "actProperties", "actDupPage", "actTabNext", "actTabPrev", "actCloseAll"})
            m_window->action(name)->trigger();
        QCOMPARE(MainWindowEnv::openedCount(*m_window), 0);
        QVERIFY(m_messages->all.isEmpty());
        QCOMPARE(QApplication::topLevelWidgets(), before);
    }

    void documentCommandsWithoutADocumentAreDropped()
    {
        QVERIFY(startWindow());
        // A page that never answers: a tab, but no document yet.
        m_window->OpenUrl(url("/slow"));
        QTRY_COMPARE(m_window->tabs()->tabCount(), 1);
        QTRY_VERIFY(m_window->tabs()->tabAt(0)->Busy());
        // The list of windows as it stands with the busy tab already there.
        const QWidgetList before = QApplication::topLevelWidgets();
        // The page commands on a tab with no document: each is ignored, with no new window,
        // message or closed tab.
        for (const char *name : {"actSave", "actPrint", "actCopy", "actSelectAll", "actFind", "actPageSetup",
                                 "actProperties"})
            m_window->action(name)->trigger();
        QCOMPARE(m_window->tabs()->tabCount(), 1);
        QVERIFY(m_messages->all.isEmpty());
        QCOMPARE(QApplication::topLevelWidgets(), before);
    }
};

VAREMBRA_TEST_MAIN(TestMainNavigation)
#include "tst_mainnavigation.moc"
