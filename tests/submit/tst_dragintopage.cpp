// A real drag from the feed information list into a text field of a real
// page. Needs an X server (it is run under Xvfb, see tests/CMakeLists.txt):
// the mouse is moved by xdotool through the X server, the way a user moves
// it, since a drag loop follows the real pointer, not posted Qt events.
#include "submit/dragsource.h"

#include "util/recordingmessages.h"
#include "util/testmain.h"
#include "util/webutil.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QProcess>
#include <QStandardPaths>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace {

const FeedInfo Feed{QStringLiteral("Computers/Software"), QStringLiteral("http://127.0.0.1:8/feed.xml"),
                    QStringLiteral("owner@example.org")};

const char PageHtml[] = R"(<!DOCTYPE html><html><body style="margin:0">
<input id="f" type="text" style="position:absolute;left:20px;top:20px;width:300px;height:40px">
</body></html>)";

} // namespace

class TestDragIntoPage : public QObject
{
    Q_OBJECT

private:
    struct Window
    {
        QWidget top;
        QWebEngineProfile profile; // off the record
        SoftListBox *list = nullptr;
        QWebEngineView *view = nullptr;
        QWebEnginePage *page = nullptr;

        Window()
        {
            auto *layout = new QHBoxLayout(&top);
            list = new SoftListBox([] { return Feed; }, &top);
            view = new QWebEngineView(&top);
            page = new QWebEnginePage(&profile, view);
            view->setPage(page);
            layout->addWidget(list);
            layout->addWidget(view, 1);
            top.setGeometry(50, 50, 800, 400);
        }
        ~Window() { delete view; }

        QPoint rowOnScreen(int row) const
        {
            return list->viewport()->mapToGlobal(list->visualItemRect(list->item(row)).center());
        }
        QPoint fieldOnScreen() const { return view->mapToGlobal(QPoint(100, 40)); }
        QString fieldValue() const
        {
            return webutil::evaluateJavaScriptSync(*page, QStringLiteral("document.getElementById('f').value")).toString();
        }
    };

    // Presses `button` on `from`, moves to `to` in small steps and, unless
    // `escape`, releases there; with `escape`, Esc is pressed before the
    // release. Runs asynchronously: the drag loop runs in this process.
    QProcess *xdotoolDrag(QPoint from, QPoint to, int button, bool escape)
    {
        QStringList args{QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
                         QStringLiteral("sleep"), QStringLiteral("0.2"),
                         QStringLiteral("mousedown"), QString::number(button)};
        for (int i = 1; i <= 10; ++i) {
            const QPoint p = from + (to - from) * i / 10;
            args << QStringLiteral("mousemove") << QString::number(p.x()) << QString::number(p.y())
                 << QStringLiteral("sleep") << QStringLiteral("0.05");
        }
        args << QStringLiteral("sleep") << QStringLiteral("0.3");
        if (escape)
            args << QStringLiteral("key") << QStringLiteral("Escape") << QStringLiteral("sleep") << QStringLiteral("0.2");
        args << QStringLiteral("mouseup") << QString::number(button);
        auto *process = new QProcess(this);
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(QStringLiteral("xdotool"), args);
        return process;
    }

    bool prepare(Window &w)
    {
        w.top.show();
        w.top.activateWindow();
        if (!QTest::qWaitForWindowExposed(&w.top))
            return false;
        return webutil::setHtmlSync(*w.page, QString::fromLatin1(PageHtml), QUrl(QStringLiteral("http://127.0.0.1:8/")));
    }

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server; run under xvfb-run with QT_QPA_PLATFORM=xcb");
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("needs xdotool");
    }

    void drop_data()
    {
        QTest::addColumn<int>("selectedRow");
        QTest::addColumn<int>("pressRow");
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("expected");
        QTest::newRow("left button, URL row") << 0 << 1 << 1 << Feed.Url;
        // The right button carries the row selected before the press.
        QTest::newRow("right button keeps selection") << 2 << 0 << 3 << Feed.EMail;
    }

    void drop()
    {
        QFETCH(int, selectedRow);
        QFETCH(int, pressRow);
        QFETCH(int, button);
        QFETCH(QString, expected);
        RecordingMessages messages;
        Window w;
        QVERIFY(prepare(w));
        w.list->setCurrentRow(selectedRow);
        QProcess *xdotool = xdotoolDrag(w.rowOnScreen(pressRow), w.fieldOnScreen(), button, false);
        QTRY_COMPARE_WITH_TIMEOUT(xdotool->state(), QProcess::NotRunning, 20000);
        QCOMPARE(xdotool->exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(w.fieldValue(), expected, 10000);
        QCOMPARE(messages.all, QStringList());
    }

    void escapeCancels()
    {
        RecordingMessages messages;
        Window w;
        QVERIFY(prepare(w));
        w.list->setCurrentRow(1);
        QProcess *xdotool = xdotoolDrag(w.rowOnScreen(1), w.fieldOnScreen(), 1, true);
        QTRY_COMPARE_WITH_TIMEOUT(xdotool->state(), QProcess::NotRunning, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(messages.informed, QStringList{QStringLiteral("Drop cancel")}, 10000);
        QCOMPARE(w.fieldValue(), QString());
    }
};

VAREMBRA_TEST_MAIN(TestDragIntoPage)
#include "tst_dragintopage.moc"
