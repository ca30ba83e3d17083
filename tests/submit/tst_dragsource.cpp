// Dragging the feed information from the side panel's list.
#include "submit/dragsource.h"

#include "util/recordingmessages.h"
#include "util/testmain.h"

#include <QSignalSpy>

namespace {

// The fixture's provider starts from this value, so its Category, Url and EMail are what rows 0, 1
// and 2 are expected to carry in the drag tests below.
const FeedInfo Feed{QStringLiteral("Computers/Software"), QStringLiteral("http://127.0.0.1:8/feed.xml"),
                    QStringLiteral("owner@example.org")};

} // namespace

// Checks the plain mapping from row and row text to drag text. Then it drives a real SoftListBox
// with QTest mouse events and reads what each drag carried from its dragStarted signal.
class TestDragSource : public QObject
{
    Q_OBJECT

private:
    // A shown list with the feed above; each test makes its own.
    struct Fixture
    {
        // host is declared before list, so it is destroyed after it. The list, a child of host, is
        // then deleted once by its own destructor and removed from host's children, rather than
        // deleted by host and again as a member.
        QWidget host;
        FeedInfo feed = Feed;
        // The provider captures this and reads feed each time it is called, so changing f.feed
        // between drags changes what the next drag carries, as feedReadAtDragStart checks.
        SoftListBox list{[this] { return feed; }, &host};
        Fixture()
        {
            host.resize(300, 200);
            // The list fills the host so that all three rows lie inside the shown viewport and
            // their centres are valid mouse targets.
            list.resize(300, 200);
            host.show();
        }
        // visualItemRect is in viewport coordinates, which is why the mouse events go to
        // viewport() and not to the list itself.
        QPoint rowCenter(int row) const { return list.visualItemRect(list.item(row)).center(); }
        QWidget *viewport() const { return list.viewport(); }
    };

    // Presses `button` on `pressRow`, moves one pixel and releases. The
    // offscreen platform ends a drag at once, so what the drag carried is
    // read from dragStarted.
    QStringList pressAndMove(Fixture &f, Qt::MouseButton button, int pressRow)
    {
        // The spy exists before the press, so a drag begun at press, move or release is recorded.
        // There is one entry per emission, with the text as its first argument.
        QSignalSpy started(&f.list, &SoftListBox::dragStarted);
        QTest::mousePress(f.viewport(), button, {}, f.rowCenter(pressRow));
        QTest::mouseMove(f.viewport(), f.rowCenter(pressRow) + QPoint(1, 0));
        QTest::mouseRelease(f.viewport(), button, {}, f.rowCenter(pressRow) + QPoint(1, 0));
        QStringList texts;
        // An empty result means no drag started; a drag carrying an empty text still gives one
        // entry, an empty string.
        for (const QList<QVariant> &args : std::as_const(started))
            texts.append(args.at(0).toString());
        return texts;
    }

private slots:
    void dragTextForRow_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("rowText");
        QTest::addColumn<bool>("drags");
        QTest::addColumn<QString>("text");
        // Row -1 gives no value at all; rows 0 to 2 give Category, Url and EMail; row 3 and any
        // row text holding === still give a value, but an empty one, while == alone does not
        // count.
        QTest::newRow("no row selected") << -1 << "" << false << "";
        QTest::newRow("category") << 0 << "Category" << true << Feed.Category;
        QTest::newRow("url") << 1 << "RSS URL" << true << Feed.Url;
        QTest::newRow("email") << 2 << "Contact email" << true << Feed.EMail;
        QTest::newRow("later row") << 3 << "Something" << true << "";
        QTest::newRow("=== row") << 1 << "=== RSS ===" << true << "";
        QTest::newRow("=== anywhere") << 0 << "Category===" << true << "";
        QTest::newRow("== is not ===") << 2 << "Contact == email" << true << Feed.EMail;
    }

    void dragTextForRow()
    {
        QFETCH(int, row);
        QFETCH(QString, rowText);
        QFETCH(bool, drags);
        QFETCH(QString, text);
        // The :: is needed because inside the class the slot of the same name hides the free
        // function.
        const std::optional<QString> result = ::dragTextForRow(row, rowText, Feed);
        QCOMPARE(result.has_value(), drags);
        if (drags) {
            QCOMPARE(*result, text);
            QVERIFY(!result->isNull() || text.isEmpty());
        }
    }

    void listRows()
    {
        Fixture f;
        QCOMPARE(f.list.objectName(), QStringLiteral("SoftListBox"));
        QCOMPARE(f.list.count(), 3);
        QCOMPARE(f.list.item(0)->text(), QStringLiteral("Category"));
        QCOMPARE(f.list.item(1)->text(), QStringLiteral("RSS URL"));
        QCOMPARE(f.list.item(2)->text(), QStringLiteral("Contact email"));
        // selectedRow() is -1 before anything is selected.
        QCOMPARE(f.list.selectedRow(), -1);
    }

    void mouseDrags_data()
    {
        QTest::addColumn<int>("selectedBefore");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<int>("pressRow");
        QTest::addColumn<int>("selectedAfter");
        QTest::addColumn<QStringList>("carried");
        // A left press moves the selection to the pressed row and carries that row. A right press
        // carries the row selected beforehand and leaves the selection alone, so without a
        // selection it carries nothing. A middle press never drags.
        QTest::newRow("left selects the row under the mouse") << 0 << Qt::LeftButton << 1 << 1 << QStringList{Feed.Url};
        QTest::newRow("left on the selected row") << 2 << Qt::LeftButton << 2 << 2 << QStringList{Feed.EMail};
        QTest::newRow("right keeps the selection") << 0 << Qt::RightButton << 2 << 0 << QStringList{Feed.Category};
        QTest::newRow("right without selection") << -1 << Qt::RightButton << 1 << -1 << QStringList{};
        QTest::newRow("middle starts nothing") << 1 << Qt::MiddleButton << 1 << 1 << QStringList{};
    }

    void mouseDrags()
    {
        QFETCH(int, selectedBefore);
        QFETCH(Qt::MouseButton, button);
        QFETCH(int, pressRow);
        QFETCH(int, selectedAfter);
        QFETCH(QStringList, carried);
        RecordingMessages messages;
        Fixture f;
        // -1 leaves the list as listRows shows it, with nothing selected.
        if (selectedBefore >= 0)
            f.list.setCurrentRow(selectedBefore);
        QCOMPARE(pressAndMove(f, button, pressRow), carried);
        QCOMPARE(f.list.selectedRow(), selectedAfter);
        // None of these drags may leave a recorded message.
        QCOMPARE(messages.all, QStringList());
    }

    void moveWithoutButtonStartsNothing()
    {
        Fixture f;
        f.list.setCurrentRow(1);
        QSignalSpy started(&f.list, &SoftListBox::dragStarted);
        QTest::mouseMove(f.viewport(), f.rowCenter(0));
        QTest::mouseMove(f.viewport(), f.rowCenter(2));
        // Moves with no button down pass over rows 0 and 2 while row 1 is selected, and must not
        // start a drag.
        QCOMPARE(started.count(), 0);
    }

    // The value is the feed information as it is when the drag starts.
    void feedReadAtDragStart()
    {
        Fixture f;
        f.list.setCurrentRow(0);
        // Two drags on the same fixture; the second comes after Category changes to News and must
        // carry the new value.
        QCOMPARE(pressAndMove(f, Qt::RightButton, 0), QStringList{Feed.Category});
        f.feed.Category = QStringLiteral("News");
        QCOMPARE(pressAndMove(f, Qt::RightButton, 0), QStringList{QStringLiteral("News")});
    }

    void separatorRowCarriesEmptyText()
    {
        Fixture f;
        f.list.item(1)->setText(QStringLiteral("=== feed ==="));
        // The drag still starts, as one emitted entry, but a row whose text contains === carries
        // an empty text.
        QCOMPARE(pressAndMove(f, Qt::LeftButton, 1), QStringList{QString()});
    }
};

VAREMBRA_TEST_MAIN(TestDragSource)
#include "tst_dragsource.moc"
