/*
 * Tests TIEAddress, an editable combo box that remembers typed addresses in a history file handled
 * by typedaddresses. Each test builds a box on historyPath() inside one temporary folder, types or
 * sends keys into its line edit, and watches enterPressed with a QSignalSpy. The box keeps two
 * texts: visibleText follows every key, while storedText changes only on setAddress, on Enter, on
 * a typed-text replacement and on choosing a list entry. Later slots read the history file back
 * through a second box, so init clears that path before each slot.
 */
#include "ui/ieaddress.h"

#include "ui/typedaddresses.h"

#include "util/testmain.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace {

// Item texts from index 0 upward; in these tests index 0 holds the newest typed address.
QStringList itemTexts(const QComboBox &box)
{
    QStringList texts;
    for (int i = 0; i < box.count(); ++i)
        texts << box.itemText(i);
    return texts;
}

// Clears the line edit first so each call starts from empty, then types and gives one full press
// and release of Return.
void typeAndEnter(TIEAddress &box, const QString &text)
{
    box.lineEdit()->clear();
    QTest::keyClicks(box.lineEdit(), text);
    QTest::keyClick(box.lineEdit(), Qt::Key_Return);
}

// Builds the key event by hand so a test can send a press and a release separately and set or
// clear the auto-repeat flag on each; "\r" is the text a Return key carries.
void sendKey(QWidget *to, QEvent::Type type, int key, bool autoRepeat)
{
    QKeyEvent event(type, key, Qt::NoModifier, QStringLiteral("\r"), autoRepeat);
    // sendEvent delivers synchronously, so the spy can be checked right after this returns.
    QApplication::sendEvent(to, &event);
}

} // namespace

class TestIEAddress : public QObject
{
    Q_OBJECT
private:
    // One folder for the whole test object, so every slot uses the same history path; it is
    // removed when the object is destroyed.
    QTemporaryDir dir;
    QString historyPath() const { return dir.filePath(typedaddresses::FileName); }

private slots:
    // QtTest calls this before every test function and data row. It removes the history file, the
    // ".unreadable" copy that corruptHistoryFile leaves, and the folder that unwritableHistoryFile
    // puts at the same path, so each slot starts with no history.
    void init()
    {
        QFile::remove(historyPath());
        QFile::remove(historyPath() + QStringLiteral(".unreadable"));
        QDir(historyPath()).removeRecursively();
    }

    // Typing alone emits nothing. Return emits the trimmed text, stores the untrimmed text as
    // storedText, and records the trimmed form in the history.
    void enterEmitsTrimmedText()
    {
        TIEAddress box(historyPath());
        QSignalSpy entered(&box, &TIEAddress::enterPressed);
        QTest::keyClicks(box.lineEdit(), QStringLiteral("  http://a.example/x  "));
        QVERIFY(entered.isEmpty());
        QTest::keyClick(box.lineEdit(), Qt::Key_Return);
        QCOMPARE(entered.size(), 1);
        QCOMPARE(entered.at(0).at(0).toString(), QStringLiteral("http://a.example/x"));
        QCOMPARE(box.storedText(), QStringLiteral("  http://a.example/x  "));
        QCOMPARE(box.typedAddresses(), QStringList{"http://a.example/x"});
        // The box keeps what was typed.
        QCOMPARE(box.visibleText(), QStringLiteral("  http://a.example/x  "));

        // Keypad Enter as well.
        box.lineEdit()->setText(QStringLiteral("b"));
        // Text set with setText, without any typing, is still emitted when the keypad Enter key is
        // pressed with KeypadModifier.
        QTest::keyClick(box.lineEdit(), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(entered.size(), 2);
        QCOMPARE(entered.at(1).at(0).toString(), QStringLiteral("b"));
    }

    // Text that is empty or only whitespace, including a tab.
    void blankEnterOpensNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("blanks") << QStringLiteral("    ");
        QTest::newRow("tab and blank") << QStringLiteral(" \t ");
    }
    // A blank Enter emits nothing, records nothing and does not even create the history file.
    void blankEnterOpensNothing()
    {
        QFETCH(QString, text);
        TIEAddress box(historyPath());
        QSignalSpy entered(&box, &TIEAddress::enterPressed);
        box.lineEdit()->setText(text);
        QTest::keyClick(box.lineEdit(), Qt::Key_Return);
        QVERIFY(entered.isEmpty());
        QVERIFY(box.typedAddresses().isEmpty());
        QVERIFY(!QFile::exists(historyPath()));
    }

    // Enter opens once per press inside the box: not on auto-repeat, and not
    // on the release of an Enter pressed elsewhere (in the drop-down list).
    void enterOncePerPress()
    {
        TIEAddress box(historyPath());
        QSignalSpy entered(&box, &TIEAddress::enterPressed);
        box.lineEdit()->setText(QStringLiteral("http://a/"));

        // A release whose press never happened in the box is ignored.
        sendKey(box.lineEdit(), QEvent::KeyRelease, Qt::Key_Return, false);
        QVERIFY(entered.isEmpty());

        // Nothing is emitted on the press, and the auto-repeated releases and presses that follow
        // are ignored as well.
        sendKey(box.lineEdit(), QEvent::KeyPress, Qt::Key_Return, false);
        sendKey(box.lineEdit(), QEvent::KeyRelease, Qt::Key_Return, true);
        sendKey(box.lineEdit(), QEvent::KeyPress, Qt::Key_Return, true);
        sendKey(box.lineEdit(), QEvent::KeyRelease, Qt::Key_Return, true);
        sendKey(box.lineEdit(), QEvent::KeyPress, Qt::Key_Return, true);
        QVERIFY(entered.isEmpty());
        // Only the final release without auto-repeat emits, and it emits once for the whole held
        // key.
        sendKey(box.lineEdit(), QEvent::KeyRelease, Qt::Key_Return, false);
        QCOMPARE(entered.size(), 1);
    }

    // Each row puts "before" into the box with the cursor at the end, types "typed" key by key,
    // then expects the visible text "after" and a cursor position.
    void imeFix_data()
    {
        QTest::addColumn<QString>("before"); // already in the box
        QTest::addColumn<QString>("typed");  // then typed key by key
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("cursor");

        QTest::newRow("wrong") << "" << "wrong" << "www" << 3;
        QTest::newRow("???") << "" << "???" << "http" << 4;
        QTest::newRow("last key makes wrong") << "wron" << "g" << "www" << 3;
        QTest::newRow("wrongly") << "wrongl" << "y" << "wrongly" << 7;
        QTest::newRow("wrong.com") << "wrong.co" << "m" << "wrong.com" << 9;
        QTest::newRow("upper case") << "" << "WRONG" << "WRONG" << 5;
        QTest::newRow("leading blank") << " wron" << "g" << " wrong" << 6;
        QTest::newRow("????") << "???" << "?" << "????" << 4;
        QTest::newRow("ordinary") << "" << "http://x/" << "http://x/" << 9;
    }
    // Typing never emits enterPressed, even when a replacement happens.
    void imeFix()
    {
        QFETCH(QString, before);
        QFETCH(QString, typed);
        QFETCH(QString, after);
        QFETCH(int, cursor);
        TIEAddress box(historyPath());
        QSignalSpy entered(&box, &TIEAddress::enterPressed);
        box.lineEdit()->setText(before);
        // end(false) moves the cursor to the end without selecting, so the typed keys are appended
        // rather than replacing the text.
        box.lineEdit()->end(false);
        QTest::keyClicks(box.lineEdit(), typed);
        QCOMPARE(box.visibleText(), after);
        QCOMPARE(box.lineEdit()->cursorPosition(), cursor);
        // storedText is checked only when a replacement happened, since a replacement also sets
        // the stored text.
        if (after != before + typed)
            QCOMPARE(box.storedText(), after);
        QVERIFY(entered.isEmpty());
        // imeAddressReplacement returns the replacement for the full text, or an empty string when
        // the text stays. This ties the free function to what the box does.
        QCOMPARE(imeAddressReplacement(before + typed), after == before + typed ? QString() : after);
    }

    void imeFixThenEnter()
    {
        TIEAddress box(historyPath());
        QSignalSpy entered(&box, &TIEAddress::enterPressed);
        QTest::keyClicks(box.lineEdit(), QStringLiteral("wrong"));
        QTest::keyClicks(box.lineEdit(), QStringLiteral(".example.com"));
        QTest::keyClick(box.lineEdit(), Qt::Key_Return);
        QCOMPARE(entered.size(), 1);
        QCOMPARE(entered.at(0).at(0).toString(), QStringLiteral("www.example.com"));
    }

    // setAddress sets both texts and adds nothing to the history.
    void setAddressSetsBothTexts()
    {
        TIEAddress box(historyPath());
        box.setAddress(QStringLiteral("http://shown/"));
        QCOMPARE(box.visibleText(), QStringLiteral("http://shown/"));
        QCOMPARE(box.storedText(), QStringLiteral("http://shown/"));
        // Shown addresses are not typed ones.
        QVERIFY(box.typedAddresses().isEmpty());

        // Typing changes only the visible text.
        QTest::keyClicks(box.lineEdit(), QStringLiteral("x"));
        QCOMPARE(box.visibleText(), QStringLiteral("http://shown/x"));
        QCOMPARE(box.storedText(), QStringLiteral("http://shown/"));
    }

    void typedAddressesSurviveRestart()
    {
        {
            TIEAddress box(historyPath());
            typeAndEnter(box, QStringLiteral("http://a/"));
            typeAndEnter(box, QStringLiteral("http://b/"));
            typeAndEnter(box, QStringLiteral(" http://c/ "));
            typeAndEnter(box, QStringLiteral("http://a/"));
            typeAndEnter(box, QStringLiteral("   "));
            QCOMPARE(itemTexts(box), QStringList({"http://a/", "http://c/", "http://b/"}));
            // The list changes under the text being typed without blanking it.
            QCOMPARE(box.visibleText(), QStringLiteral("   "));
        }
        // A fresh box lists the saved entries but shows empty text; it does not select an item. A
        // readable file leaves historyError empty.
        TIEAddress again(historyPath());
        QCOMPARE(itemTexts(again), QStringList({"http://a/", "http://c/", "http://b/"}));
        QCOMPARE(again.typedAddresses(), QStringList({"http://a/", "http://c/", "http://b/"}));
        QVERIFY(again.visibleText().isEmpty());
        QVERIFY(again.historyError().isEmpty());

        // Completion offers them too.
        QCompleter *completer = again.completer();
        QVERIFY(completer);
        completer->setCompletionPrefix(QStringLiteral("C/"));
        QCOMPARE(completer->completionCount(), 1);
        QCOMPARE(completer->currentCompletion(), QStringLiteral("http://c/"));
    }

    // 55 entries go in, but only MaxEntries are kept, newest first. Index 0 is site55 and index 49
    // is site6, so site1 to site5 were dropped.
    void atMostFifty()
    {
        {
            TIEAddress box(historyPath());
            for (int i = 1; i <= 55; ++i)
                typeAndEnter(box, QStringLiteral("http://site%1/").arg(i));
            QCOMPARE(box.count(), typedaddresses::MaxEntries);
        }
        TIEAddress again(historyPath());
        QCOMPARE(again.count(), typedaddresses::MaxEntries);
        QCOMPARE(again.itemText(0), QStringLiteral("http://site55/"));
        QCOMPARE(again.itemText(49), QStringLiteral("http://site6/"));
    }

    void corruptHistoryFile()
    {
        // Arbitrary binary bytes, given an explicit length because they contain NULs.
        const QByteArray junk("\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\xff\xff", 18);
        {
            QFile file(historyPath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(junk);
        }
        // An unreadable file gives an empty list and a non-empty historyError, and the box still
        // works.
        TIEAddress box(historyPath());
        QCOMPARE(box.count(), 0);
        QVERIFY(!box.historyError().isEmpty());

        QSignalSpy entered(&box, &TIEAddress::enterPressed);
        typeAndEnter(box, QStringLiteral("http://a/"));
        QCOMPARE(entered.size(), 1);
        // The unreadable file is kept aside, the new list written.
        QFile aside(historyPath() + QStringLiteral(".unreadable"));
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), junk);
        TIEAddress again(historyPath());
        QCOMPARE(itemTexts(again), QStringList{"http://a/"});
    }

    // A folder sits at the history path, so every write fails. Enter still emits, and the entry is
    // kept in memory for this run. The error names the path, and the folder is neither removed nor
    // moved aside as ".unreadable".
    void unwritableHistoryFile()
    {
        QVERIFY(QDir().mkdir(historyPath())); // a folder where the file should be
        TIEAddress box(historyPath());
        QCOMPARE(box.count(), 0);
        QSignalSpy entered(&box, &TIEAddress::enterPressed);
        typeAndEnter(box, QStringLiteral("http://a/"));
        QCOMPARE(entered.size(), 1);
        QCOMPARE(entered.at(0).at(0).toString(), QStringLiteral("http://a/"));
        // Kept for this run at least.
        QCOMPARE(itemTexts(box), QStringList{"http://a/"});
        QCOMPARE(box.historyError(), QStringLiteral("Unable to write to %1").arg(historyPath()));
        // Someone else's folder is left alone.
        QVERIFY(QFileInfo(historyPath()).isDir());
        QVERIFY(!QFile::exists(historyPath() + QStringLiteral(".unreadable")));
    }

    void choosingEntryOpensNothing()
    {
        {
            TIEAddress seed(historyPath());
            typeAndEnter(seed, QStringLiteral("http://old/"));
            typeAndEnter(seed, QStringLiteral("http://new/"));
        }
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *box = new TIEAddress(historyPath(), &window);
        layout->addWidget(box);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        box->setAddress(QStringLiteral("http://current/"));
        QTest::keyClicks(box->lineEdit(), QStringLiteral("typed"));
        // The spy is made after typing "typed"; typing emits nothing anyway.
        QSignalSpy entered(box, &TIEAddress::enterPressed);

        // By mouse.
        box->showPopup();
        QAbstractItemView *list = box->view();
        QTRY_VERIFY(list->isVisible());
        const QRect second = list->visualRect(list->model()->index(1, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
        QTRY_VERIFY(!list->isVisible());
        QCOMPARE(box->visibleText(), QStringLiteral("http://old/"));
        QCOMPARE(box->storedText(), QStringLiteral("http://old/"));
        QVERIFY(entered.isEmpty());

        // By keyboard: Enter closes the list on its press; its release then
        // reaches the box and must not open the entry.
        box->showPopup();
        QTRY_VERIFY(list->isVisible());
        list->setCurrentIndex(list->model()->index(0, 0));
        QTest::keyPress(list, Qt::Key_Return);
        QTRY_VERIFY(!list->isVisible());
        // The release is sent straight to the line edit, the way it arrives after the popup closes
        // on the press. Under the once-per-press rule it must be ignored.
        QTest::keyRelease(box->lineEdit(), Qt::Key_Return);
        QCOMPARE(box->visibleText(), QStringLiteral("http://new/"));
        QCOMPARE(box->storedText(), QStringLiteral("http://new/"));
        QVERIFY(entered.isEmpty());

        // Enter in the box then opens the chosen entry.
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        QCOMPARE(entered.size(), 1);
        QCOMPARE(entered.at(0).at(0).toString(), QStringLiteral("http://new/"));
    }

    // In a window the keys reach the focused combo box, not its line edit.
    void keysThroughTheWindow()
    {
        // Keys go to the window handle and reach whichever widget has focus. Focus on either the
        // box or its line edit is accepted.
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *box = new TIEAddress(historyPath(), &window);
        layout->addWidget(box);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        box->setFocus();
        QTRY_VERIFY(box->hasFocus() || box->lineEdit()->hasFocus());
        QSignalSpy entered(box, &TIEAddress::enterPressed);
        // The replacement of "wrong" also happens for keys that arrive through the combo box.
        for (const QChar c : QStringLiteral("wrong"))
            QTest::keyClick(window.windowHandle(), c.toLatin1());
        QCOMPARE(box->visibleText(), QStringLiteral("www"));
        // The trailing blank is trimmed at Enter, both in the signal and in the history.
        for (const QChar c : QStringLiteral(".a.example "))
            QTest::keyClick(window.windowHandle(), c.toLatin1());
        QTest::keyClick(window.windowHandle(), Qt::Key_Return);
        QCOMPARE(entered.size(), 1);
        QCOMPARE(entered.first().first().toString(), QStringLiteral("www.a.example"));
        QCOMPARE(box->typedAddresses(), QStringList{QStringLiteral("www.a.example")});
    }
};

VAREMBRA_TEST_MAIN(TestIEAddress)
#include "tst_ieaddress.moc"
