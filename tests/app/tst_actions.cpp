/*
 * Tests the command table. isEnabled maps an EnableRule and a CommandState snapshot to on or off.
 * ActionList creates a fixed, ordered set of named QActions on a window and records each action's
 * rule. updateEnabled applies isEnabled to every action, and execute triggers an action only while
 * it is enabled. Data-driven tests pin down each rule and each action's caption, hint, shortcut
 * and rule. Other tests check the order, the Favorites toggle, the enabled sets for two sample
 * states, and that the window-scoped shortcuts fire only in their own window.
 */
#include "app/actions.h"

#include "util/testmain.h"

#include <QAction>
#include <QLineEdit>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWidget>

namespace {
// Builds a snapshot in the same argument order as the column comment in enabledRules_data; any
// other CommandState fields keep their defaults.
CommandState state(bool hasTab, bool busy, bool back, bool forward, bool addressFocused, int tabs)
{
    CommandState s;
    s.hasTab = hasTab;
    s.busy = busy;
    s.canGoBack = back;
    s.canGoForward = forward;
    s.addressFocused = addressFocused;
    s.tabCount = tabs;
    return s;
}
} // namespace

// QTest columns hold values as QVariant, so both types must be registered before addColumn and
// QFETCH can use them.
Q_DECLARE_METATYPE(EnableRule)
Q_DECLARE_METATYPE(CommandState)

class TestActions : public QObject
{
    Q_OBJECT
private slots:
    // As the rows show: TabOpen needs only a tab, busy or not. PageIdle needs an idle tab, or no
    // tab with the address box focused. CanGoBack and CanGoForward need a tab plus the matching
    // flag. TwoTabs needs a tabCount of at least 2. Always is on in every row.
    void enabledRules_data()
    {
        QTest::addColumn<EnableRule>("rule");
        QTest::addColumn<CommandState>("state");
        QTest::addColumn<bool>("enabled");

        //                                            tab    busy   back   fwd    addr   tabs
        QTest::newRow("tab open: none") << EnableRule::TabOpen << state(false, false, false, false, true, 0) << false;
        QTest::newRow("tab open: tab") << EnableRule::TabOpen << state(true, false, false, false, false, 1) << true;
        QTest::newRow("tab open: busy tab") << EnableRule::TabOpen << state(true, true, false, false, false, 1) << true;

        QTest::newRow("idle: tab idle") << EnableRule::PageIdle << state(true, false, false, false, false, 1) << true;
        QTest::newRow("idle: tab busy") << EnableRule::PageIdle << state(true, true, false, false, false, 1) << false;
        QTest::newRow("idle: tab busy, address focused") << EnableRule::PageIdle << state(true, true, false, false, true, 1) << false;
        // With no tab, the editing commands are still on while the address box has the focus, so
        // they can act on its text.
        QTest::newRow("idle: no tab, address focused") << EnableRule::PageIdle << state(false, false, false, false, true, 0) << true;
        QTest::newRow("idle: no tab, address not focused") << EnableRule::PageIdle << state(false, false, false, false, false, 0) << false;

        QTest::newRow("back: tab can") << EnableRule::CanGoBack << state(true, false, true, false, false, 1) << true;
        QTest::newRow("back: tab cannot") << EnableRule::CanGoBack << state(true, false, false, true, false, 1) << false;
        QTest::newRow("back: busy tab can") << EnableRule::CanGoBack << state(true, true, true, false, false, 1) << true;
        // A stale back flag with no tab still disables the action: the rule checks hasTab before
        // the flag.
        QTest::newRow("back: stale flag, no tab") << EnableRule::CanGoBack << state(false, false, true, true, false, 0) << false;

        QTest::newRow("forward: tab can") << EnableRule::CanGoForward << state(true, false, false, true, false, 1) << true;
        QTest::newRow("forward: tab cannot") << EnableRule::CanGoForward << state(true, false, true, false, false, 1) << false;
        QTest::newRow("forward: stale flag, no tab") << EnableRule::CanGoForward << state(false, false, true, true, false, 0) << false;

        // TwoTabs looks at the count alone; the busy row with 5 tabs stays enabled.
        QTest::newRow("two tabs: 0") << EnableRule::TwoTabs << state(false, false, false, false, false, 0) << false;
        QTest::newRow("two tabs: 1") << EnableRule::TwoTabs << state(true, false, false, false, false, 1) << false;
        QTest::newRow("two tabs: 2") << EnableRule::TwoTabs << state(true, false, false, false, false, 2) << true;
        QTest::newRow("two tabs: 5 busy") << EnableRule::TwoTabs << state(true, true, false, false, false, 5) << true;

        QTest::newRow("always: nothing") << EnableRule::Always << state(false, false, false, false, false, 0) << true;
        QTest::newRow("always: busy") << EnableRule::Always << state(true, true, false, false, false, 1) << true;
    }
    void enabledRules()
    {
        QFETCH(EnableRule, rule);
        QFETCH(CommandState, state);
        QFETCH(bool, enabled);
        QCOMPARE(isEnabled(rule, state), enabled);
    }

    // An empty shortcut string means no key sequence. An empty hint means the action has no status
    // tip, as for the last three rows.
    void actionTable_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("shortcut");
        QTest::addColumn<EnableRule>("rule");

        QTest::newRow("back") << "actGoBack" << "Back" << "Back" << "Alt+Left" << EnableRule::CanGoBack;
        QTest::newRow("forward") << "actGoFrwr" << "Forward" << "Forward" << "Alt+Right" << EnableRule::CanGoForward;
        QTest::newRow("refresh") << "actRefresh" << "Refresh" << "Refresh" << "F5" << EnableRule::TabOpen;
        QTest::newRow("stop") << "actStop" << "Stop" << "Stop" << "Esc" << EnableRule::TabOpen;
        QTest::newRow("save") << "actSave" << "Save" << "Save" << "Ctrl+S" << EnableRule::PageIdle;
        QTest::newRow("print") << "actPrint" << "Print" << "Print" << "Ctrl+P" << EnableRule::PageIdle;
        QTest::newRow("close page") << "actClosePage" << "Close Page" << "Close Page" << "Alt+X" << EnableRule::TabOpen;
        QTest::newRow("copy") << "actCopy" << "Copy" << "Copy" << "Ctrl+C" << EnableRule::PageIdle;
        QTest::newRow("select all") << "actSelectAll" << "Select All" << "Select All" << "Ctrl+A" << EnableRule::PageIdle;
        QTest::newRow("find") << "actFind" << "Find" << "Find" << "Ctrl+F" << EnableRule::PageIdle;
        QTest::newRow("page setup") << "actPageSetup" << "Page Setup" << "Page Setup" << "" << EnableRule::TabOpen;
        QTest::newRow("properties") << "actProperties" << "Properties" << "Properties" << "" << EnableRule::TabOpen;
        QTest::newRow("favorites") << "actShowFavorite" << "Favorites" << "Favorites" << "Ctrl+T" << EnableRule::Always;
        QTest::newRow("go master") << "actGoMaster" << "Go Master" << "Go Master" << "Alt+Home" << EnableRule::Always;
        QTest::newRow("next tab") << "actTabNext" << "Next Tab" << "Next Tab" << "Ctrl+Right" << EnableRule::TwoTabs;
        QTest::newRow("close all") << "actCloseAll" << "Close All" << "" << "Ctrl+K" << EnableRule::TabOpen;
        QTest::newRow("dup page") << "actDupPage" << "Dup Page" << "" << "Alt+C" << EnableRule::TabOpen;
        QTest::newRow("tab prev") << "actTabPrev" << "Tab Prev" << "" << "Ctrl+Left" << EnableRule::TwoTabs;
    }
    void actionTable()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, hint);
        QFETCH(QString, shortcut);
        QFETCH(EnableRule, rule);

        QWidget window;
        ActionList list(&window);
        QAction *action = list.action(name);
        QVERIFY(action);
        QCOMPARE(action->objectName(), name);
        QCOMPARE(action->text(), caption);
        QCOMPARE(action->statusTip(), hint);
        // PortableText yields names such as "Ctrl+S" that do not depend on the locale or platform.
        QCOMPARE(action->shortcut().toString(QKeySequence::PortableText), shortcut);
        // WindowShortcut makes the key work wherever the focus is inside the window, but not from
        // other top-level windows.
        QCOMPARE(action->shortcutContext(), Qt::WindowShortcut);
        QCOMPARE(list.ruleOf(name), rule);
        // Favorites is the only checkable action.
        QCOMPARE(action->isCheckable(), name == QLatin1String("actShowFavorite"));
        // Added to the window, so that the shortcut works there.
        QVERIFY(window.actions().contains(action));
    }

    void listOrderAndName()
    {
        QWidget window;
        ActionList list(&window);
        QCOMPARE(list.objectName(), QStringLiteral("actMenu"));
        QCOMPARE(list.parent(), &window);
        QStringList names;
        for (QAction *a : list.actions())
            names << a->objectName();
        // Construction order; the updateEnabled test compares its enabled names in this same
        // order.
        QCOMPARE(names, QStringList({"actGoBack", "actGoFrwr", "actRefresh", "actStop", "actSave",
                                     "actPrint", "actClosePage", "actCopy", "actSelectAll", "actFind",
                                     "actPageSetup", "actProperties", "actShowFavorite", "actGoMaster",
                                     "actTabNext", "actCloseAll", "actDupPage", "actTabPrev"}));
        // An unknown name gives a null action, not an assertion.
        QVERIFY(!list.action(QStringLiteral("actNoSuch")));
    }

    void showFavoriteToggles()
    {
        QWidget window;
        ActionList list(&window);
        QAction *favorites = list.action(QStringLiteral("actShowFavorite"));
        QSignalSpy toggled(favorites, &QAction::toggled);
        // The starting state is read rather than assumed, so the test holds whichever default
        // Favorites has.
        const bool before = favorites->isChecked();
        favorites->trigger();
        QCOMPARE(favorites->isChecked(), !before);
        favorites->trigger();
        QCOMPARE(favorites->isChecked(), before);
        // toggled fires on each change, so two triggers give two signals.
        QCOMPARE(toggled.count(), 2);
    }

    void updateEnabledAppliesRules()
    {
        QWidget window;
        ActionList list(&window);

        // No tab, focus in the address box: only what works there.
        list.updateEnabled(state(false, false, false, false, true, 0));
        QStringList enabled;
        for (QAction *a : list.actions()) {
            if (a->isEnabled())
                enabled << a->objectName();
        }
        // Traced: with no tab, the address box focused and 0 tabs, only PageIdle (Save through
        // Find) and Always (Favorites, Go Master) are on; TabOpen, TwoTabs and the history rules
        // are off.
        QCOMPARE(enabled, QStringList({"actSave", "actPrint", "actCopy", "actSelectAll", "actFind",
                                       "actShowFavorite", "actGoMaster"}));

        // Two tabs, the current one loading and able to go back.
        list.updateEnabled(state(true, true, true, false, false, 2));
        enabled.clear();
        for (QAction *a : list.actions()) {
            if (a->isEnabled())
                enabled << a->objectName();
        }
        // Traced: a busy tab that can go back, with 2 tabs, turns on Back, every TabOpen and
        // TwoTabs action and the Always pair. PageIdle is off because the tab is busy, and Forward
        // is off.
        QCOMPARE(enabled, QStringList({"actGoBack", "actRefresh", "actStop", "actClosePage",
                                       "actPageSetup", "actProperties", "actShowFavorite",
                                       "actGoMaster", "actTabNext", "actCloseAll", "actDupPage",
                                       "actTabPrev"}));
    }

    void executeRespectsEnabled()
    {
        QWidget window;
        ActionList list(&window);
        QSignalSpy triggered(list.action(QStringLiteral("actDupPage")), &QAction::triggered);

        list.updateEnabled(state(false, false, false, false, false, 0));
        // A disabled action makes execute return false without emitting triggered.
        QVERIFY(!list.execute(QStringLiteral("actDupPage")));
        QCOMPARE(triggered.count(), 0);

        // One idle tab satisfies TabOpen, so Dup Page is enabled now.
        list.updateEnabled(state(true, false, false, false, false, 1));
        QVERIFY(list.execute(QStringLiteral("actDupPage")));
        QCOMPARE(triggered.count(), 1);

        // An unknown name also returns false.
        QVERIFY(!list.execute(QStringLiteral("actNoSuch")));
    }

    // The shortcuts work with the focus anywhere in the main window, and not
    // in another window of the program.
    void shortcutWorksInWindowOnly()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *edit = new QLineEdit(&window);
        layout->addWidget(edit);
        ActionList list(&window);
        // Dup Page needs a tab; a disabled action would ignore Alt+C.
        list.updateEnabled(state(true, false, false, false, false, 1));
        QSignalSpy dup(list.action(QStringLiteral("actDupPage")), &QAction::triggered);

        window.show();
        window.activateWindow();
        // Qt matches shortcuts only for the active window, so the test waits for activation.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        edit->setFocus();
        // The key goes through the QWindow as real input, so Qt's shortcut map handles it even
        // though the line edit has the focus.
        QTest::keyClick(window.windowHandle(), Qt::Key_C, Qt::AltModifier);
        QCOMPARE(dup.count(), 1);

        QWidget other;
        auto *otherEdit = new QLineEdit(&other);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        otherEdit->setFocus();
        QTest::keyClick(other.windowHandle(), Qt::Key_C, Qt::AltModifier);
        // The count stays at 1: a WindowShortcut does not fire from another top-level window.
        QCOMPARE(dup.count(), 1);
    }
};

VAREMBRA_TEST_MAIN(TestActions)
#include "tst_actions.moc"
