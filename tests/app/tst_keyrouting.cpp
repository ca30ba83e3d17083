/*
 * Table-driven tests of the keyboard routing. routeKeyPress receives a key, its modifiers, and a
 * context saying whether there is a current tab and whether the address box has focus. It returns
 * a command, a hot-URL number and an Alt command. HandleAltKey maps a character to an Alt command,
 * and actionForAltCommand maps that command to an action's object name. Each data row is one case,
 * so a change in the rules shows up as the rows whose expectation moved.
 */
#include "app/keyrouting.h"

#include "util/testmain.h"

// Registering both enums lets them be QTest data columns and be compared with QCOMPARE.
Q_DECLARE_METATYPE(KeyCommand)
Q_DECLARE_METATYPE(AltCommand)

class TestKeyRouting : public QObject
{
    Q_OBJECT
private slots:
    // Columns hold the key and modifiers, the two context flags, and the expected command, hot-URL
    // number and Alt command. The hot-URL number is 0 except for HotUrl rows, and the Alt command
    // is None except for AltKey rows.
    void routeKeyPress_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<bool>("hasTab");
        QTest::addColumn<bool>("addressFocused");
        QTest::addColumn<KeyCommand>("command");
        QTest::addColumn<int>("hotUrl");
        QTest::addColumn<AltCommand>("alt");

        const Qt::KeyboardModifiers none = Qt::NoModifier;
        const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
        const Qt::KeyboardModifiers alt = Qt::AltModifier;
        const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
        // Short name so each row fits on one line.
        const auto X = AltCommand::None;

        // Function keys: hot URLs by number, whatever has the focus.
        QTest::newRow("F2") << int(Qt::Key_F2) << none << true << false << KeyCommand::HotUrl << 2 << X;
        // A function key still gives a hot URL with no tab. F5 differs: it needs a tab to be
        // passed to.
        QTest::newRow("F3 no tab") << int(Qt::Key_F3) << none << false << false << KeyCommand::HotUrl << 3 << X;
        QTest::newRow("F6") << int(Qt::Key_F6) << none << true << false << KeyCommand::HotUrl << 6 << X;
        QTest::newRow("F7") << int(Qt::Key_F7) << none << true << false << KeyCommand::HotUrl << 7 << X;
        // The address box having focus does not stop the hot URL.
        QTest::newRow("F7 in address box") << int(Qt::Key_F7) << none << true << true << KeyCommand::HotUrl << 7 << X;
        QTest::newRow("F8") << int(Qt::Key_F8) << none << true << false << KeyCommand::HotUrl << 8 << X;
        QTest::newRow("F9") << int(Qt::Key_F9) << none << true << false << KeyCommand::HotUrl << 9 << X;
        QTest::newRow("F11") << int(Qt::Key_F11) << none << true << false << KeyCommand::HotUrl << 11 << X;
        QTest::newRow("F12") << int(Qt::Key_F12) << none << false << false << KeyCommand::HotUrl << 12 << X;
        // Shift and Ctrl leave the hot-URL result unchanged, but Alt makes it NotHandled.
        QTest::newRow("Shift+F7") << int(Qt::Key_F7) << shift << true << false << KeyCommand::HotUrl << 7 << X;
        QTest::newRow("Ctrl+F7") << int(Qt::Key_F7) << ctrl << true << false << KeyCommand::HotUrl << 7 << X;
        QTest::newRow("Alt+F7") << int(Qt::Key_F7) << alt << true << false << KeyCommand::NotHandled << 0 << X;
        // Not hot-URL keys: left to the page and the actions (F5 = Refresh).
        QTest::newRow("F1") << int(Qt::Key_F1) << none << true << false << KeyCommand::PassToPage << 0 << X;
        QTest::newRow("F4") << int(Qt::Key_F4) << none << true << false << KeyCommand::PassToPage << 0 << X;
        QTest::newRow("F5") << int(Qt::Key_F5) << none << true << false << KeyCommand::PassToPage << 0 << X;
        // With no tab there is no page to pass F5 to, so it is NotHandled rather than PassToPage.
        QTest::newRow("F5 no tab") << int(Qt::Key_F5) << none << false << false << KeyCommand::NotHandled << 0 << X;
        QTest::newRow("F10") << int(Qt::Key_F10) << none << true << false << KeyCommand::PassToPage << 0 << X;

        // Esc stops the page; with no tab it keeps its usual meaning.
        QTest::newRow("Esc with tab") << int(Qt::Key_Escape) << none << true << false << KeyCommand::StopPage << 0 << X;
        // Esc still stops the page while the address box is being typed in. Alt+Esc is left alone.
        QTest::newRow("Esc in address box") << int(Qt::Key_Escape) << none << true << true << KeyCommand::StopPage << 0 << X;
        QTest::newRow("Esc without tab") << int(Qt::Key_Escape) << none << false << false << KeyCommand::NotHandled << 0 << X;
        QTest::newRow("Alt+Esc") << int(Qt::Key_Escape) << alt << true << false << KeyCommand::NotHandled << 0 << X;

        // Ctrl keys of the window.
        QTest::newRow("Ctrl+Tab") << int(Qt::Key_Tab) << ctrl << true << false << KeyCommand::NextTab << 0 << X;
        // Ctrl+Shift+Tab arrives as Key_Backtab and still maps to NextTab. Ctrl+Tab does so even
        // with no tab.
        QTest::newRow("Ctrl+Shift+Tab") << int(Qt::Key_Backtab) << (ctrl | shift) << true << false << KeyCommand::NextTab << 0 << X;
        QTest::newRow("Ctrl+Tab no tab") << int(Qt::Key_Tab) << ctrl << false << false << KeyCommand::NextTab << 0 << X;
        QTest::newRow("Ctrl+K") << int(Qt::Key_K) << ctrl << true << false << KeyCommand::CloseAll << 0 << X;
        QTest::newRow("Ctrl+K in address box") << int(Qt::Key_K) << ctrl << true << true << KeyCommand::CloseAll << 0 << X;
        // Ctrl+O is tested without a tab. Ctrl+S with or without Shift gives Save.
        QTest::newRow("Ctrl+O") << int(Qt::Key_O) << ctrl << false << false << KeyCommand::OpenFile << 0 << X;
        QTest::newRow("Ctrl+S") << int(Qt::Key_S) << ctrl << true << false << KeyCommand::Save << 0 << X;
        QTest::newRow("Ctrl+Shift+S") << int(Qt::Key_S) << (ctrl | shift) << true << false << KeyCommand::Save << 0 << X;
        // Other Ctrl keys stay with the action shortcuts and the widgets.
        QTest::newRow("Ctrl+X") << int(Qt::Key_X) << ctrl << true << false << KeyCommand::NotHandled << 0 << X;
        QTest::newRow("Ctrl+C") << int(Qt::Key_C) << ctrl << true << false << KeyCommand::NotHandled << 0 << X;
        QTest::newRow("Ctrl+Left") << int(Qt::Key_Left) << ctrl << true << false << KeyCommand::NotHandled << 0 << X;
        // The Ctrl key pressed on its own, reported with its own modifier, is not a command.
        QTest::newRow("Ctrl alone") << int(Qt::Key_Control) << ctrl << true << false << KeyCommand::NotHandled << 0 << X;
        // Plain Tab is not a window command and goes to the page.
        QTest::newRow("Tab without Ctrl") << int(Qt::Key_Tab) << none << true << false << KeyCommand::PassToPage << 0 << X;

        // Plain keys: the page's, unless the address box is typed in or
        // there is no page. Backspace is never a command.
        QTest::newRow("letter to page") << int(Qt::Key_A) << none << true << false << KeyCommand::PassToPage << 0 << X;
        // With the address box focused, plain keys are NotHandled so the line edit receives them.
        // With no tab they are NotHandled too.
        QTest::newRow("letter in address box") << int(Qt::Key_A) << none << true << true << KeyCommand::NotHandled << 0 << X;
        QTest::newRow("letter no tab") << int(Qt::Key_A) << none << false << false << KeyCommand::NotHandled << 0 << X;
        QTest::newRow("Backspace to page") << int(Qt::Key_Backspace) << none << true << false << KeyCommand::PassToPage << 0 << X;
        QTest::newRow("Backspace in address box") << int(Qt::Key_Backspace) << none << true << true << KeyCommand::NotHandled << 0 << X;
        QTest::newRow("Enter to page") << int(Qt::Key_Return) << none << true << false << KeyCommand::PassToPage << 0 << X;

        // Alt keys.
        QTest::newRow("Alt+Home") << int(Qt::Key_Home) << alt << true << false << KeyCommand::GoMaster << 0 << X;
        // Alt+Home gives GoMaster even with no tab and the address box focused, but adding Shift
        // makes it NotHandled.
        QTest::newRow("Alt+Home no tab") << int(Qt::Key_Home) << alt << false << true << KeyCommand::GoMaster << 0 << X;
        QTest::newRow("Alt+Shift+Home") << int(Qt::Key_Home) << (alt | shift) << true << false << KeyCommand::NotHandled << 0 << X;
        QTest::newRow("Home") << int(Qt::Key_Home) << none << true << false << KeyCommand::PassToPage << 0 << X;
        QTest::newRow("Alt+F") << int(Qt::Key_F) << alt << true << false << KeyCommand::AltKey << 0 << AltCommand::FileMenu;
        // Shift does not change an Alt letter: Alt+Shift+D still gives FocusAddress, unlike
        // Alt+Shift+Home.
        QTest::newRow("Alt+Shift+D") << int(Qt::Key_D) << (alt | shift) << false << false << KeyCommand::AltKey << 0 << AltCommand::FocusAddress;
        QTest::newRow("Alt+W") << int(Qt::Key_W) << alt << true << true << KeyCommand::AltKey << 0 << AltCommand::TabNext;
        // Alt with an unassigned letter, a digit, an arrow, or the Alt key alone gives NotHandled,
        // not AltKey with None.
        QTest::newRow("Alt+B") << int(Qt::Key_B) << alt << true << false << KeyCommand::NotHandled << 0 << X;
        QTest::newRow("Alt+1") << int(Qt::Key_1) << alt << true << false << KeyCommand::NotHandled << 0 << X;
        QTest::newRow("Alt+Left") << int(Qt::Key_Left) << alt << true << false << KeyCommand::NotHandled << 0 << X;
        QTest::newRow("Alt alone") << int(Qt::Key_Alt) << alt << true << false << KeyCommand::NotHandled << 0 << X;
    }
    // Builds a KeyContext from the row's two flags and checks every field of the decision.
    // consumesKey must be true exactly for commands other than NotHandled and PassToPage. For
    // example, StopPage consumes Esc, while PassToPage lets the letter A through to the page.
    void routeKeyPress()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(bool, hasTab);
        QFETCH(bool, addressFocused);
        QFETCH(KeyCommand, command);
        QFETCH(int, hotUrl);
        QFETCH(AltCommand, alt);

        KeyContext context;
        context.hasCurrentTab = hasTab;
        context.addressFocused = addressFocused;
        // The leading :: calls the free function; without it the name would resolve to this slot,
        // which has the same name.
        const KeyDecision decision = ::routeKeyPress(key, modifiers, context);
        QCOMPARE(decision.command, command);
        QCOMPARE(decision.hotUrl, hotUrl);
        QCOMPARE(decision.alt, alt);
        QCOMPARE(decision.consumesKey(),
                 command != KeyCommand::NotHandled && command != KeyCommand::PassToPage);
    }

    void handleAltKey_data()
    {
        // Columns hold the character typed with Alt, the expected command, and the action's object
        // name. The name is empty for commands that have no action.
        QTest::addColumn<QChar>("key");
        QTest::addColumn<AltCommand>("command");
        QTest::addColumn<QString>("action");

        // Letters map the same in either case.
        QTest::newRow("F") << QChar(u'F') << AltCommand::FileMenu << "";
        QTest::newRow("f") << QChar(u'f') << AltCommand::FileMenu << "";
        QTest::newRow("E") << QChar(u'E') << AltCommand::RssMenu << "";
        QTest::newRow("e") << QChar(u'e') << AltCommand::RssMenu << "";
        QTest::newRow("V") << QChar(u'V') << AltCommand::SubmissionMenu << "";
        QTest::newRow("a") << QChar(u'a') << AltCommand::FavoritesMenu << "";
        QTest::newRow("T") << QChar(u'T') << AltCommand::HelpMenu << "";
        QTest::newRow("d") << QChar(u'd') << AltCommand::FocusAddress << "";
        QTest::newRow("D") << QChar(u'D') << AltCommand::FocusAddress << "";
        // Only the page and tab commands name an action. Menus and FocusAddress give an empty
        // string.
        QTest::newRow("C") << QChar(u'C') << AltCommand::DupPage << "actDupPage";
        QTest::newRow("x") << QChar(u'x') << AltCommand::ClosePage << "actClosePage";
        QTest::newRow("Q") << QChar(u'Q') << AltCommand::TabPrev << "actTabPrev";
        QTest::newRow("w") << QChar(u'w') << AltCommand::TabNext << "actTabNext";
        // Unassigned letters, a digit, a space, a non-ASCII letter and the null QChar all give
        // None.
        QTest::newRow("B") << QChar(u'B') << AltCommand::None << "";
        QTest::newRow("z") << QChar(u'z') << AltCommand::None << "";
        QTest::newRow("1") << QChar(u'1') << AltCommand::None << "";
        QTest::newRow("space") << QChar(u' ') << AltCommand::None << "";
        QTest::newRow("e acute") << QChar(u'\u00e9') << AltCommand::None << "";
        QTest::newRow("null") << QChar() << AltCommand::None << "";
    }
    // Each row checks both steps in turn: the character to a command, then that command to its
    // action name. The None rows thereby also check that None maps to an empty string.
    void handleAltKey()
    {
        QFETCH(QChar, key);
        QFETCH(AltCommand, command);
        QFETCH(QString, action);
        QCOMPARE(HandleAltKey(key), command);
        QCOMPARE(actionForAltCommand(command), action);
    }
};

VAREMBRA_TEST_MAIN(TestKeyRouting)
#include "tst_keyrouting.moc"
