// What a new user meets first, on the real main window: the address box
// following the page, the menu bar's buttons coming up again, the login
// boxes of the side panel, a maximized window on an X server without a
// window manager, accessible names and the keyboard's way through the side
// panel.

#include "app/mainwindow.h"
#include "ui/ieaddress.h"
#include "ui/windowmanager.h"

#include "app/mainwindowfixture.h"
#include "util/httpserver.h"
#include "util/testmain.h"
#include "util/webutil.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>

class TestFirstUse : public QObject
{
    Q_OBJECT

    HttpServer m_server;
    // Handed to MainWindowEnv::prepareProfile once in initTestCase, so it lives as long as the
    // test object and outlasts every per-test window the fixture makes.
    LoopbackOnlyInterceptor m_interceptor;
    // Made fresh in init and dropped in cleanup, so each test function and each data row starts
    // with a new main window. The helpers below dereference it without checks and are only usable
    // between those two calls.
    std::unique_ptr<MainWindowFixture> m_f;

    // Turns a server path such as "/form" into the full address the local server answers on. The
    // tests compare the address box and the tab's location against this exact string, so both
    // sides are always built the same way.
    QString url(const char *path) const { return m_server.url(QString::fromLatin1(path)).toString(); }
    // Looked up by object name on every call rather than cached, because the fixture's window is
    // replaced for each test.
    TIEAddress *addressBox() const { return m_f->window()->findChild<TIEAddress *>(QStringLiteral("cmbURL")); }
    // Same lookup for any widget type and name. It returns null when nothing matches, and most
    // tests dereference the result directly.
    template<typename T>
    T *child(const char *name) const { return m_f->window()->findChild<T *>(QLatin1String(name)); }

    // Creates a window through the fixture and waits until it is the active one. It returns null
    // if creation fails or activation does not happen within QTest's wait, and callers turn that
    // into a failure with QVERIFY. Focus, key and mouse checks need the window to be active.
    TfrmBrwMain *openActiveWindow()
    {
        TfrmBrwMain *window = m_f->createWindow();
        if (!window)
            return nullptr;
        window->activateWindow();
        return QTest::qWaitForWindowActive(window) ? window : nullptr;
    }

    // Gives an empty string when there is no current tab or the tab has no browser, so a
    // comparison with a URL simply fails while a tab is still being set up.
    QString currentLocation() const
    {
        TzkWebTabSheet *tab = m_f->tabs()->currentTab();
        return tab && tab->WebBrowser() ? tab->WebBrowser()->LocationURL() : QString();
    }

    // Opens the path and waits up to 20 seconds for the current tab to show that address and stop
    // loading. The NOFAIL wait does not fail the test itself, so the result comes back as a bool.
    // Callers QVERIFY it, and a failure is reported at their line.
    bool openAndWait(const char *path)
    {
        m_f->window()->OpenUrl(url(path));
        QTRY_VERIFY_WITH_TIMEOUT_NOFAIL(currentLocation() == url(path) && !m_f->tabs()->currentTab()->Busy(), 20000);
        return currentLocation() == url(path) && !m_f->tabs()->currentTab()->Busy();
    }

    // runJavaScript returns at once, before the script has any effect. Callers must therefore wait
    // for the result, such as a change of location, with a QTRY macro.
    void runInPage(const QString &script)
    {
        m_f->tabs()->currentTab()->WebBrowser()->page()->runJavaScript(script);
    }

private slots:
    // Runs once for the whole class: it prepares the profile, starts the server and registers the
    // pages. /a, /b, /c and /thanks each carry the title "Page <name>". /form posts to /thanks and
    // links to /b, and these are the navigations the address-box rows trigger.
    void initTestCase()
    {
        MainWindowEnv::prepareProfile(this, &m_interceptor);
        QVERIFY(m_server.start());
        for (const char *name : {"a", "b", "c", "thanks"})
            m_server.setPage(QByteArray("/") + name,
                             QByteArray("<html><head><title>Page ") + name + "</title></head><body>x</body></html>");
        m_server.setPage("/form", "<html><head><title>Form</title></head><body>"
                                  "<form action=\"/thanks\" method=\"post\"><input name=\"rss_url\" value=\"x\">"
                                  "<input type=\"submit\" id=\"send\" value=\"Add\"></form>"
                                  "<a id=\"next\" href=\"/b\">next</a></body></html>");
    }
    void init()
    {
        m_f = std::make_unique<MainWindowFixture>();
        QVERIFY(m_f->isValid());
        // Each test starts with an empty request log on the shared server.
        m_server.clearRequests();
    }
    void cleanup() { m_f.reset(); }

    // ---- The address box follows the page ---------------------------------

    void addressBoxShowsEachCommittedNavigation_data()
    {
        // Each row is a script run inside /form and the path the tab should end on. The rows cover
        // a form post, a followed link, a script assigning location, and a history.pushState,
        // which changes the address without loading a page.
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("path");
        QTest::newRow("form sent") << QStringLiteral("document.getElementById('send').click()") << QStringLiteral("/thanks");
        QTest::newRow("link followed") << QStringLiteral("document.getElementById('next').click()") << QStringLiteral("/b");
        QTest::newRow("page's own script") << QStringLiteral("location.href = '/c'") << QStringLiteral("/c");
        QTest::newRow("history entry") << QStringLiteral("history.pushState({}, '', '/form/step2')")
                                       << QStringLiteral("/form/step2");
    }
    // After the script runs, the box must show the new address both as its visible text and as
    // storedText. The navigation must also stay in the single tab rather than opening another.
    void addressBoxShowsEachCommittedNavigation()
    {
        QFETCH(QString, script);
        QFETCH(QString, path);
        QVERIFY(openActiveWindow());
        QVERIFY(openAndWait("/form"));
        QCOMPARE(addressBox()->currentText(), url("/form"));
        runInPage(script);
        const QString expected = m_server.url(path).toString();
        QTRY_COMPARE_WITH_TIMEOUT(addressBox()->currentText(), expected, 20000);
        QCOMPARE(addressBox()->storedText(), expected);
        QCOMPARE(m_f->tabs()->tabCount(), 1);
    }

    // A navigation while the address box has focus must not overwrite what the user typed.
    // selectAll comes first, so the typed text replaces the shown address instead of being added
    // to it.
    void addressBoxKeepsWhatTheUserIsTyping()
    {
        QVERIFY(openActiveWindow());
        QVERIFY(openAndWait("/form"));
        addressBox()->setFocus();
        QTRY_VERIFY(addressBox()->lineEdit()->hasFocus());
        addressBox()->lineEdit()->selectAll();
        QTest::keyClicks(addressBox()->lineEdit(), QStringLiteral("example.org/typ"));
        runInPage(QStringLiteral("location.href = '/c'"));
        QTRY_COMPARE_WITH_TIMEOUT(currentLocation(), url("/c"), 20000);
        // Waits for loading to end as well as for the address. The check below then runs after the
        // page would have finished updating the box.
        QTRY_VERIFY(!m_f->tabs()->currentTab()->Busy());
        QCOMPARE(addressBox()->currentText(), QStringLiteral("example.org/typ"));

        // Once the user has left the box, the next navigation shows again.
        m_f->tabs()->currentTab()->WebBrowser()->setFocus();
        // Waits until focus has really left the box. Otherwise the next navigation could still
        // count as happening while the user types.
        QTRY_VERIFY(!addressBox()->lineEdit()->hasFocus());
        runInPage(QStringLiteral("location.href = '/a'"));
        QTRY_COMPARE_WITH_TIMEOUT(addressBox()->currentText(), url("/a"), 20000);
    }

    // A background tab's navigation must not reach the box. Opening /a makes a new current tab, as
    // the check below confirms. /c is then loaded in the first tab, and the box keeps showing the
    // current tab's /a.
    void anotherTabsNavigationLeavesTheBox()
    {
        QVERIFY(openActiveWindow());
        QVERIFY(openAndWait("/form"));
        TzkWebTabSheet *first = m_f->tabs()->currentTab();
        QVERIFY(openAndWait("/a"));
        QVERIFY(m_f->tabs()->currentTab() != first);
        first->WebBrowser()->page()->runJavaScript(QStringLiteral("location.href = '/c'"));
        QTRY_COMPARE_WITH_TIMEOUT(first->WebBrowser()->LocationURL(), url("/c"), 20000);
        QTRY_VERIFY(!first->Busy());
        QCOMPARE(addressBox()->currentText(), url("/a"));
    }

    // ---- Menu bar buttons --------------------------------------------------

    void menuButtonComesUpWhenItsMenuCloses_data()
    {
        // Each row names one of the menu-bar tool buttons by object name.
        QTest::addColumn<QString>("button");
        QTest::newRow("RSS") << QStringLiteral("btnRss");
        QTest::newRow("Submission") << QStringLiteral("btnSubmission");
        QTest::newRow("File") << QStringLiteral("btnFile");
    }
    // Clicking opens the button's menu and holds the button down. Escape must close the menu and
    // release the button, and the button's image must again match the grab taken before the click.
    void menuButtonComesUpWhenItsMenuCloses()
    {
        QFETCH(QString, button);
        QVERIFY(openActiveWindow());
        auto *tool = m_f->window()->findChild<QToolButton *>(button);
        QVERIFY(tool);
        // Grabbed before any interaction, as the reference picture of the released button.
        const QImage untouched = tool->grab().toImage();
        QTest::mouseClick(tool, Qt::LeftButton);
        QTRY_VERIFY(tool->menu()->isVisible());
        QVERIFY(tool->isDown());
        QTest::keyClick(tool->menu(), Qt::Key_Escape);
        QTRY_VERIFY(!tool->menu()->isVisible());
        QVERIFY(!tool->isDown());
        // Drawn as before the menu opened (the pointer went to the menu).
        QTRY_COMPARE(tool->grab().toImage(), untouched);
    }

    // Choosing a command from the menu must release the button before the command's dialog
    // appears, and the button must look untouched while the dialog is open.
    void menuButtonIsUpWhileTheChosenCommandsDialogShows()
    {
        QVERIFY(openActiveWindow());
        auto *tool = child<QToolButton>("btnRss");
        const QImage untouched = tool->grab().toImage();
        QTest::mouseClick(tool, Qt::LeftButton);
        QTRY_VERIFY(tool->menu()->isVisible());

        // "RSS feeds..." shows a modal dialog; while it is open, look at the button.
        bool sawDialog = false;
        // Starts as true so that the final check fails if the watcher never records a value.
        bool downDuringDialog = true;
        QImage duringDialog;
        // Polls every 20 ms while the command runs. When a visible modal QDialog is found, the
        // timer stops, records the button's state and picture, then rejects the dialog so the test
        // can continue.
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            watch.stop();
            sawDialog = true;
            downDuringDialog = tool->isDown();
            duringDialog = tool->grab().toImage();
            dialog->reject();
        });
        watch.start(20);
        QAction *feeds = m_f->window()->findChild<QAction *>(QStringLiteral("EditSoftwareinformations1"));
        QVERIFY(feeds);
        // Selecting the action and pressing Return triggers it the way a keyboard user would.
        tool->menu()->setActiveAction(feeds);
        QTest::keyClick(tool->menu(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(sawDialog, 20000);
        QVERIFY(!downDuringDialog);
        QCOMPARE(duringDialog, untouched);
    }

    // ---- Login boxes -------------------------------------------------------

    void loginBoxesTakeThePanelsWidth_data()
    {
        // Side panel widths in pixels, each tried against the login boxes.
        QTest::addColumn<int>("panelWidth");
        QTest::newRow("narrow") << 240;
        QTest::newRow("wider") << 320;
        QTest::newRow("wide") << 480;
    }
    // Sets the splitter so the panel is exactly panelWidth wide. Both login line edits must then
    // span the page's contents rect minus its layout margins and start at its left edge. For a
    // width of 320 with 9-pixel margins and no frame, each box would be 302 pixels wide.
    void loginBoxesTakeThePanelsWidth()
    {
        QFETCH(int, panelWidth);
        QVERIFY(openActiveWindow());
        auto *panel = child<QWidget>("pcFavorite");
        auto *page = child<QWidget>("tabFavorite");
        auto *splitter = qobject_cast<QSplitter *>(panel->parentWidget());
        QVERIFY(splitter);
        // The rest of the window's width goes to the other pane, so the two sizes add up to the
        // window's width.
        splitter->setSizes({panelWidth, m_f->window()->width() - panelWidth});
        QTRY_COMPARE(panel->width(), panelWidth);
        auto *user = child<QLineEdit>("Edit1");
        auto *password = child<QLineEdit>("Edit2");
        const QRect inner = page->contentsRect().marginsRemoved(page->layout()->contentsMargins());
        QTRY_COMPARE(user->width(), inner.width());
        QCOMPARE(password->width(), inner.width());
        QCOMPARE(password->mapTo(page, QPoint(0, 0)).x(), inner.left());

        // A password of 16 characters is seen to its end.
        password->setFocus();
        password->clear();
        QTest::keyClicks(password, QStringLiteral("0123456789abcdef"));
        QCOMPARE(password->text().size(), 16);
        // The cursor after the sixteenth character must end more than 2 pixels left of the edit's
        // right edge, so the end of the text stays in view. On failure the message prints the
        // cursor's right coordinate.
        QVERIFY2(password->inputMethodQuery(Qt::ImCursorRectangle).toRect().right() < password->width() - 2,
                 qPrintable(QString::number(password->inputMethodQuery(Qt::ImCursorRectangle).toRect().right())));
    }

    // ---- Maximized without a window manager ------------------------------

    void maximizedFillsTheScreenWithoutAWindowManager()
    {
        // This case only arises on X, so other platforms skip it.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server without a window manager (tst_firstuse_xvfb)");
        QVERIFY(!windowManagerRunning());
        // The settings ask for a maximized window whose normal size is 600x480. That size is
        // checked below to be smaller than the screen, so a window left at its normal size cannot
        // pass by accident.
        QVERIFY(m_f->writeFile(appinfo::SettingsFileName,
                               "[Internet Config]\r\nOption=0\r\n[PROGRAM]\r\nMaximized=1\r\nWidth=600\r\nHeight=480\r\n"));
        TfrmBrwMain *window = m_f->createWindow();
        QVERIFY(window);
        // Placement is applied explicitly after creation and before the frame geometry is compared
        // with the screen.
        window->applyInitialPlacement();
        const QRect available = window->screen()->availableGeometry();
        QVERIFY(available.width() > 600 && available.height() > 480);
        // The whole frame, not just the client area, must cover exactly the available area of the
        // window's screen.
        QTRY_COMPARE(window->frameGeometry(), available);
    }

    // ---- Accessibility and the keyboard -----------------------------------

    void everyButtonListAndBoxHasAnAccessibleName()
    {
        QVERIFY(openActiveWindow());
        QVERIFY(openAndWait("/a"));
        QStringList unnamed;
        int checked = 0;
        for (QWidget *widget : m_f->window()->findChildren<QWidget *>()) {
            // Controls are buttons, item views, combo boxes, tab bars and line edits. A line edit
            // inside a combo box is skipped, because the combo box itself is checked.
            const bool control = qobject_cast<QAbstractButton *>(widget) || qobject_cast<QAbstractItemView *>(widget)
                || qobject_cast<QComboBox *>(widget) || qobject_cast<QTabBar *>(widget)
                || (qobject_cast<QLineEdit *>(widget) && !qobject_cast<QComboBox *>(widget->parentWidget()));
            // isVisibleTo judges visibility relative to the main window, so hidden panels are
            // skipped whether or not the window is on screen.
            if (!control || !widget->isVisibleTo(m_f->window()))
                continue;
            // Only what the window shows; dialogs have their own checks.
            if (widget->window() != m_f->window())
                continue;
            ++checked;
            // A missing accessible interface counts the same as an empty or whitespace-only name.
            // Each such widget is listed by class and object name.
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
            if (!accessible || accessible->text(QAccessible::Name).trimmed().isEmpty())
                unnamed.append(widget->metaObject()->className() + QStringLiteral(" ") + widget->objectName());
        }
        // At least 16 controls must be seen, so a lookup that finds almost nothing cannot pass
        // with an empty list.
        QVERIFY(checked > 15);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
    }

    // For each visible tool button with an icon, asks for a pixmap at device pixel ratio 2. An
    // icon size of 16x16 must come back as 32x32 pixels. A smaller pixmap means the icon has no
    // image at that resolution, and the failure message names the button and both sizes.
    void toolbarIconsAreSharpAtTwiceTheScale()
    {
        QVERIFY(openActiveWindow());
        QStringList blurred;
        int checked = 0;
        for (QToolButton *button : m_f->window()->findChildren<QToolButton *>()) {
            if (!button->isVisibleTo(m_f->window()) || button->icon().isNull())
                continue;
            ++checked;
            // What a screen of scale 2 draws: the icon's pixels at twice its size.
            const QSize size = button->iconSize();
            const QPixmap pixmap = button->icon().pixmap(size, 2.0);
            if (pixmap.size() != size * 2)
                blurred.append(QStringLiteral("%1 (%2x%3 for %4x%5)")
                                   .arg(button->objectName()).arg(pixmap.width()).arg(pixmap.height())
                                   .arg(size.width() * 2).arg(size.height() * 2));
        }
        // At least ten buttons must have been checked for an empty list to mean anything.
        QVERIFY(checked >= 10);
        QVERIFY2(blurred.isEmpty(), qPrintable(blurred.join(QStringLiteral(", "))));
    }

    // Tab from the user box must go to the password box, then Button1, then SiteListBox. Each
    // press is sent to whatever has focus at that moment, so the list records the real focus
    // chain.
    void tabGoesDownTheSidePanel()
    {
        QVERIFY(openActiveWindow());
        auto *user = child<QLineEdit>("Edit1");
        // TabFocusReason makes the edit take focus as if the keyboard had reached it.
        user->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), user);
        QList<QWidget *> reached{user};
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached.append(QApplication::focusWidget());
        }
        const QList<QWidget *> expected{user, child<QWidget>("Edit2"), child<QWidget>("Button1"),
                                        child<QWidget>("SiteListBox")};
        QCOMPARE(reached, expected);
        // And back up with Shift+Tab.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), child<QWidget>("Button1"));
    }
};

VAREMBRA_TEST_MAIN(TestFirstUse)
#include "tst_firstuse.moc"
