// The key routing applied to real widgets: keys typed into a real window go
// through Qt's whole delivery path (QTest on the QWindow), shortcut lookup
// included.
#include "app/actions.h"
#include "app/keyrouting.h"

#include "util/testmain.h"
#include "util/webutil.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWebEngineHistory>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWidget>

#include <memory>

namespace {

// Our own interface, recorded.
class RecordingTarget : public KeyRoutingTarget
{
public:
    bool tab = false;
    QLineEdit *address = nullptr;
    QStringList calls;

    bool hasCurrentTab() const override { return tab; }
    bool addressBoxHasFocus() const override { return address && address->hasFocus(); }
    void stopCurrentPage() override { calls << QStringLiteral("stop"); }
    void openHotUrl(int number) override { calls << QStringLiteral("hot %1").arg(number); }
    void runAction(const QString &name) override { calls << QStringLiteral("run ") + name; }
    void dropMenu(MenuId menu) override { calls << QStringLiteral("menu %1").arg(int(menu)); }
    void focusAddressBox() override
    {
        calls << QStringLiteral("focus address");
        address->setFocus();
    }
    void openFile() override { calls << QStringLiteral("open file"); }
};

// A focusable widget that records the key presses reaching it.
class KeyRecorder : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;
    QList<QKeyCombination> pressed;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        pressed << event->keyCombination();
        QLineEdit::keyPressEvent(event);
    }
};

bool showActive(QWidget *w)
{
    w->show();
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

QKeyCombination combo(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    return QKeyCombination(mods, key);
}

} // namespace

class TestAppMessageHook : public QObject
{
    Q_OBJECT
private:
    QWidget *window = nullptr;
    QLineEdit *address = nullptr;
    KeyRecorder *page = nullptr;
    RecordingTarget target;
    AppMessageHook *hook = nullptr;

    void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(window->windowHandle(), key, mods);
    }

private slots:
    void init()
    {
        window = new QWidget;
        auto *layout = new QVBoxLayout(window);
        address = new QLineEdit(window);
        address->setObjectName(QStringLiteral("cmbURL"));
        page = new KeyRecorder(window);
        layout->addWidget(address);
        layout->addWidget(page);
        target = RecordingTarget();
        target.address = address;
        hook = new AppMessageHook(window, &target, window);
        hook->install();
        QVERIFY(showActive(window));
        page->setFocus();
        QVERIFY(page->hasFocus());
    }
    void cleanup()
    {
        delete window;
        window = nullptr;
    }

    void hotUrlKeysFromAnyFocus()
    {
        press(Qt::Key_F7);
        QCOMPARE(target.calls, QStringList{"hot 7"});
        QVERIFY(page->pressed.isEmpty());

        address->setFocus();
        press(Qt::Key_F12);
        press(Qt::Key_F5); // not a hot-URL key
        QCOMPARE(target.calls, QStringList({"hot 7", "hot 12"}));
    }

    void escStopsOnlyWithTab()
    {
        press(Qt::Key_Escape);
        QVERIFY(target.calls.isEmpty());
        QCOMPARE(page->pressed, QList<QKeyCombination>{combo(Qt::Key_Escape)});

        target.tab = true;
        page->pressed.clear();
        press(Qt::Key_Escape);
        QCOMPARE(target.calls, QStringList{"stop"});
        QVERIFY(page->pressed.isEmpty());
    }

    void altKeys()
    {
        press(Qt::Key_D, Qt::AltModifier);
        QCOMPARE(target.calls, QStringList{"focus address"});
        QVERIFY(address->hasFocus());

        press(Qt::Key_F, Qt::AltModifier);
        press(Qt::Key_A, Qt::AltModifier | Qt::ShiftModifier);
        press(Qt::Key_Q, Qt::AltModifier);
        QCOMPARE(target.calls, QStringList({"focus address", "menu 0", "menu 3", "run actTabPrev"}));

        // Other Alt keys are not ours and go on to the widget.
        page->setFocus();
        page->pressed.clear();
        press(Qt::Key_B, Qt::AltModifier);
        QCOMPARE(target.calls.size(), 4);
        QVERIFY(page->pressed.contains(combo(Qt::Key_B, Qt::AltModifier)));
    }

    void ctrlKeys()
    {
        // A line edit claims Ctrl+K for itself (delete to end of line); the
        // window's Close All still comes first.
        address->setFocus();
        address->setText(QStringLiteral("http://a/"));
        address->setCursorPosition(0);
        press(Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(target.calls, QStringList{"run actCloseAll"});
        QCOMPARE(address->text(), QStringLiteral("http://a/"));

        press(Qt::Key_Tab, Qt::ControlModifier);
        press(Qt::Key_O, Qt::ControlModifier);
        press(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(target.calls, QStringList({"run actCloseAll", "run actTabNext", "open file", "run actSave"}));

        // Ctrl+X is left to the widget: the line edit cuts.
        address->selectAll();
        press(Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(target.calls.size(), 4);
        QCOMPARE(address->text(), QString());
    }

    void plainKeysReachFocusedWidget()
    {
        target.tab = true;
        press(Qt::Key_A);
        press(Qt::Key_B);
        press(Qt::Key_Backspace);
        QCOMPARE(page->text(), QStringLiteral("a"));
        QVERIFY(target.calls.isEmpty());
    }

    void dialogsAndOtherWindowsNotRouted()
    {
        target.tab = true;
        // A dialog of the main window is a window of its own.
        auto *dialog = new QDialog(window);
        auto *dialogEdit = new KeyRecorder(dialog);
        QVERIFY(showActive(dialog));
        dialogEdit->setFocus();
        QTest::keyClick(dialog->windowHandle(), Qt::Key_F7);
        QTest::keyClick(dialog->windowHandle(), Qt::Key_D, Qt::AltModifier);
        QTest::keyClick(dialog->windowHandle(), Qt::Key_K, Qt::ControlModifier);
        QVERIFY(target.calls.isEmpty());
        QVERIFY(dialogEdit->pressed.contains(combo(Qt::Key_F7)));
        QVERIFY(dialogEdit->pressed.contains(combo(Qt::Key_D, Qt::AltModifier)));
        // Esc reached the dialog (which closes on it), not the page.
        QTest::keyClick(dialog->windowHandle(), Qt::Key_Escape);
        QVERIFY(target.calls.isEmpty());
        QTRY_VERIFY(!dialog->isVisible());

        QWidget other;
        auto *otherEdit = new KeyRecorder(&other);
        QVERIFY(showActive(&other));
        otherEdit->setFocus();
        QTest::keyClick(other.windowHandle(), Qt::Key_F7);
        QTest::keyClick(other.windowHandle(), Qt::Key_Escape);
        QVERIFY(target.calls.isEmpty());
        QCOMPARE(otherEdit->pressed, QList<QKeyCombination>({combo(Qt::Key_F7), combo(Qt::Key_Escape)}));
    }

    void removedHookRoutesNothing()
    {
        hook->remove();
        QVERIFY(!hook->isInstalled());
        press(Qt::Key_F7);
        press(Qt::Key_D, Qt::AltModifier);
        QVERIFY(target.calls.isEmpty());
        QVERIFY(page->pressed.contains(combo(Qt::Key_F7)));

        hook->install();
        press(Qt::Key_F7);
        QCOMPARE(target.calls, QStringList{"hot 7"});

        // Destroying an installed hook takes it out as well.
        delete hook;
        hook = nullptr;
        press(Qt::Key_F7);
        QCOMPARE(target.calls, QStringList{"hot 7"});
    }

    void actionShortcutsFireOnce()
    {
        ActionList actions(window);
        CommandState state;
        state.hasTab = true;
        state.tabCount = 1;
        actions.updateEnabled(state);
        target.tab = true;
        QSignalSpy goMaster(actions.action(QStringLiteral("actGoMaster")), &QAction::triggered);
        QSignalSpy dupPage(actions.action(QStringLiteral("actDupPage")), &QAction::triggered);
        QSignalSpy stop(actions.action(QStringLiteral("actStop")), &QAction::triggered);
        QSignalSpy closeAll(actions.action(QStringLiteral("actCloseAll")), &QAction::triggered);

        press(Qt::Key_Home, Qt::AltModifier);
        QCOMPARE(goMaster.count(), 1);
        press(Qt::Key_C, Qt::AltModifier);
        QCOMPARE(dupPage.count(), 1);
        // Esc and Ctrl+K: the action's shortcut or the hook, never both.
        press(Qt::Key_Escape);
        QCOMPARE(stop.count() + target.calls.count(QStringLiteral("stop")), 1);
        address->setFocus();
        press(Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(closeAll.count() + target.calls.count(QStringLiteral("run actCloseAll")), 1);
        QCOMPARE(target.calls.count(QStringLiteral("run actGoMaster")), 0);
        QCOMPARE(target.calls.count(QStringLiteral("run actDupPage")), 0);

        // A disabled action does not take its key; the hook asks for the
        // command by name (and the window's runAction finds it disabled).
        state.hasTab = false;
        state.tabCount = 0;
        actions.updateEnabled(state);
        press(Qt::Key_C, Qt::AltModifier);
        QCOMPARE(dupPage.count(), 1);
        QCOMPARE(target.calls.count(QStringLiteral("run actDupPage")), 1);
    }

    void actionShortcutsWinInAddressBox()
    {
        ActionList actions(window);
        QAction *selectAll = actions.action(QStringLiteral("actSelectAll"));
        QAction *tabPrev = actions.action(QStringLiteral("actTabPrev"));
        QSignalSpy selectAllSpy(selectAll, &QAction::triggered);
        QSignalSpy tabPrevSpy(tabPrev, &QAction::triggered);
        address->setFocus();
        address->setText(QStringLiteral("http://one/ two"));
        address->setCursorPosition(address->text().size());

        // Enabled: Ctrl+A selects the page, not the address text; Ctrl+Left
        // goes to the previous tab instead of moving a word.
        CommandState state;
        state.hasTab = true;
        state.tabCount = 2;
        actions.updateEnabled(state);
        press(Qt::Key_A, Qt::ControlModifier);
        press(Qt::Key_Left, Qt::ControlModifier);
        QCOMPARE(selectAllSpy.count(), 1);
        QCOMPARE(tabPrevSpy.count(), 1);
        QVERIFY(!address->hasSelectedText());
        QCOMPARE(address->cursorPosition(), address->text().size());

        // Disabled: the keys keep their meaning in the line edit.
        state.busy = true;
        state.tabCount = 1;
        actions.updateEnabled(state);
        press(Qt::Key_Left, Qt::ControlModifier);
        QVERIFY(address->cursorPosition() < address->text().size());
        press(Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(address->selectedText(), address->text());
        QCOMPARE(selectAllSpy.count(), 1);
        QCOMPARE(tabPrevSpy.count(), 1);
    }

    void backspaceNeverGoesBack()
    {
        ActionList actions(window);
        CommandState state;
        state.hasTab = true;
        state.canGoBack = true;
        state.tabCount = 1;
        actions.updateEnabled(state);
        target.tab = true;
        QSignalSpy back(actions.action(QStringLiteral("actGoBack")), &QAction::triggered);
        page->setText(QStringLiteral("ab"));
        press(Qt::Key_Backspace);
        QCOMPARE(page->text(), QStringLiteral("a"));
        QCOMPARE(back.count(), 0);
        QVERIFY(target.calls.isEmpty());
    }

    // Qt WebEngine takes keys through a focus-proxy child of the view; the
    // hook still sees them once, and the page gets the rest.
    void webViewFocused()
    {
        QWebEngineProfile profile; // off the record; outlives the view below
        std::unique_ptr<QWebEngineView> view(new QWebEngineView);
        auto *webPage = new QWebEnginePage(&profile, view.get());
        view->setPage(webPage);
        view->setMinimumSize(300, 200);
        window->layout()->addWidget(view.get());
        // Two pages, so that there is somewhere to go back to.
        QVERIFY(webutil::setHtmlSync(*webPage, QStringLiteral("<html><body>first</body></html>"),
                                     QUrl(QStringLiteral("http://127.0.0.1/first"))));
        QVERIFY(webutil::setHtmlSync(*webPage,
            QStringLiteral("<html><body><input id='i'><script>window.keysSeen = [];"
                           "document.addEventListener('keydown', function (e) { keysSeen.push(e.key); }, true);"
                           "</script></body></html>"),
            QUrl(QStringLiteral("http://127.0.0.1/"))));
        QVERIFY(webPage->history()->canGoBack());
        view->setFocus();
        QTRY_VERIFY(view->focusProxy() && view->focusProxy()->hasFocus());
        // Chromium takes keys once the page has its size and the focus.
        QTRY_COMPARE(webutil::evaluateJavaScriptSync(*webPage,
            QStringLiteral("document.getElementById('i').focus();"
                           "document.activeElement.id + ':' + document.hasFocus() + ':' + window.innerHeight")).toString(),
            QStringLiteral("i:true:%1").arg(view->height()));
        target.tab = true;

        // The renderer drops keys for a moment after it gets the focus: type
        // a probe until one arrives, then start from an empty field.
        const auto fieldValue = [&] {
            return webutil::evaluateJavaScriptSync(*webPage, QStringLiteral("document.getElementById('i').value")).toString();
        };
        QTRY_VERIFY_WITH_TIMEOUT((QTest::keyClick(window->windowHandle(), 'q'), !fieldValue().isEmpty()), 15000);
        webutil::evaluateJavaScriptSync(*webPage, QStringLiteral("document.getElementById('i').value = ''"));
        QVERIFY(target.calls.isEmpty());

        press(Qt::Key_F7);
        QCOMPARE(target.calls, QStringList{"hot 7"});

        QTest::keyClick(window->windowHandle(), 'a');
        QTest::keyClick(window->windowHandle(), 'b');
        QTest::keyClick(window->windowHandle(), 'c');
        press(Qt::Key_Backspace);
        QTRY_COMPARE(fieldValue(), QStringLiteral("ab"));
        QCOMPARE(target.calls, QStringList{"hot 7"});

        // Backspace outside a text field: still no navigation. The key after
        // it arriving shows that the page has processed it.
        QSignalSpy loadStarted(webPage, &QWebEnginePage::loadStarted);
        const int historyIndex = webPage->history()->currentItemIndex();
        webutil::evaluateJavaScriptSync(*webPage, QStringLiteral("document.activeElement.blur()"));
        press(Qt::Key_Backspace);
        // Keys and scripts reach the renderer on different channels: wait
        // until the page has seen this Backspace before focusing the field.
        QTRY_COMPARE(webutil::evaluateJavaScriptSync(*webPage, QStringLiteral("keysSeen[keysSeen.length - 1]"))
                         .toString(),
                     QStringLiteral("Backspace"));
        webutil::evaluateJavaScriptSync(*webPage, QStringLiteral("document.getElementById('i').focus()"));
        QTest::keyClick(window->windowHandle(), 'd');
        QTRY_COMPARE(fieldValue(), QStringLiteral("abd"));
        QCOMPARE(loadStarted.count(), 0);
        QCOMPARE(webPage->history()->currentItemIndex(), historyIndex);
        QCOMPARE(target.calls, QStringList{"hot 7"});

        press(Qt::Key_Escape);
        QCOMPARE(target.calls, QStringList({"hot 7", "stop"}));
    }
};

VAREMBRA_TEST_MAIN(TestAppMessageHook)
#include "tst_appmessagehook.moc"
