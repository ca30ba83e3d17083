// The tab page: caption fitting, progress bar, Busy, title and status text
// limits, on a real tab with a real browser control.
#include "browser/tabmanager.h"
#include "browser/webprofile.h"
#include "browser/zktabsheet.h"
#include "ui/page95control.h"

#include "util/httpserver.h"
#include "util/testmain.h"

#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QWebEngineProfile>

// Each test function gets a tab made by NewTab in a shown 800x600 control and given a bare
// browser. Most tests emit the browser's signals directly instead of loading pages.
class TestZkTabSheet : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        webprofile::setProfileForTesting(webprofile::createOffTheRecordProfile(this));
        QVERIFY(m_server.start());
    }

    void init()
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(800, 600);
        m_pc = new TPage95Control(m_window.get());
        m_pc->resize(800, 600);
        m_tabs = std::make_unique<TabManager>(m_pc);
        m_window->show();
        m_sheet = m_tabs->NewTab();
        // NewTab creates the sheet without a browser, so one from CreateBareBrowser is attached
        // before the tests use WebBrowser().
        m_sheet->SetWebBrowser(m_tabs->CreateBareBrowser());
    }

    void cleanup()
    {
        // The manager is destroyed before the window that holds its control.
        m_tabs.reset();
        m_window.reset();
    }

    // FitCaption fits to 20 bytes of UTF-8. Longer text is cut at byte 20; if the cut splits a
    // character, the partial character is dropped and a '.' put in its place. Shorter text is
    // padded with spaces up to 20 bytes.
    void fitCaption_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("caption");
        QTest::newRow("short is padded") << "Home" << QString("Home") + QString(16, u' ');
        QTest::newRow("empty") << "" << QString(20, u' ');
        QTest::newRow("exactly 20") << "abcdefghijklmnopqrst" << "abcdefghijklmnopqrst";
        // Thirty ASCII letters keep exactly their first 20 bytes; no dot is added when the cut
        // falls between characters.
        QTest::newRow("30 cut to 20") << "abcdefghijklmnopqrstuvwxyz0123" << "abcdefghijklmnopqrst";
        // "é" takes bytes 20 and 21: the cut would split it.
        QTest::newRow("two-byte at the cut") << QString::fromUtf8("abcdefghijklmnopqrsé and more")
                                            << "abcdefghijklmnopqrs.";
        // "€" takes bytes 19 to 21.
        QTest::newRow("three-byte across the cut") << QString::fromUtf8("abcdefghijklmnopqr€xyz")
                                                  << "abcdefghijklmnopqr.";
        // 18 letters plus the two-byte é make exactly 20 bytes, so the cut falls just after é.
        // Only the '!' is dropped, with no dot.
        QTest::newRow("two-byte ends at the cut") << QString::fromUtf8("abcdefghijklmnopqré!") << QString::fromUtf8("abcdefghijklmnopqré");
        // Padding counts bytes, not characters.
        QTest::newRow("multi-byte padded by bytes") << QString::fromUtf8("日本") << QString::fromUtf8("日本") + QString(14, u' ');
    }
    void fitCaption()
    {
        QFETCH(QString, title);
        QFETCH(QString, caption);
        // The second check holds on every row. For example, the € row gives 18 letters and a '.',
        // which is 19 bytes and is not padded back up.
        QCOMPARE(FitCaption(title, 20), caption);
        QVERIFY(FitCaption(title, 20).toUtf8().size() <= 20);
    }

    void titleSetsCaption_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("accepted");
        // Titles of up to 99 characters are taken; from 100 on they are ignored, and both the
        // title and the caption keep their previous value.
        QTest::newRow("99 accepted") << 99 << true;
        QTest::newRow("100 ignored") << 100 << false;
        QTest::newRow("150 ignored") << 150 << false;
    }
    void titleSetsCaption()
    {
        QFETCH(int, length);
        QFETCH(bool, accepted);
        // A new sheet has an empty caption until the first TitleChange.
        QCOMPARE(m_pc->pageCaption(m_sheet), QString()); // empty until a title comes
        // Emitting the browser's signal directly drives the sheet without loading any page.
        emit m_sheet->WebBrowser()->TitleChange("Home");
        QCOMPARE(m_sheet->Title(), QStringLiteral("Home"));
        QCOMPARE(m_pc->pageCaption(m_sheet), FitCaption("Home", 20));
        const QString title(length, u'x');
        emit m_sheet->WebBrowser()->TitleChange(title);
        QCOMPARE(m_sheet->Title(), accepted ? title : QStringLiteral("Home"));
        QCOMPARE(m_pc->pageCaption(m_sheet), FitCaption(accepted ? title : QStringLiteral("Home"), 20));
    }

    void statusText_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("shown");
        // Status text of up to 254 characters is shown; at 255 it is ignored and the previous text
        // stays.
        QTest::newRow("254 shown") << 254 << true;
        QTest::newRow("255 ignored") << 255 << false;
    }
    void statusText()
    {
        QFETCH(int, length);
        QFETCH(bool, shown);
        emit m_sheet->WebBrowser()->StatusTextChange("http://127.0.0.1/link");
        QCOMPARE(m_sheet->StatusPanel()->text(), QStringLiteral("http://127.0.0.1/link"));
        const QString text(length, u's');
        emit m_sheet->WebBrowser()->StatusTextChange(text);
        QCOMPARE(m_sheet->StatusPanel()->text(), shown ? text : QStringLiteral("http://127.0.0.1/link"));
        // The status text colour is checked on every row, whether or not the text was accepted.
        QCOMPARE(m_sheet->StatusPanel()->palette().color(QPalette::WindowText), QColor(0x00, 0x80, 0x80));
    }

    void progress_data()
    {
        QTest::addColumn<int>("progress");
        QTest::addColumn<int>("progressMax");
        QTest::addColumn<int>("shown");
        // The rows fit progress×100÷progressMax, truncated and capped at 100: 2 of 3 gives 66. In
        // the last row, multiplying 2000000000 by 100 first would overflow a 32-bit int, yet the
        // expected value is 95.
        QTest::newRow("half") << 50 << 100 << 50;
        QTest::newRow("over the top") << 150 << 100 << 100;
        QTest::newRow("truncated") << 2 << 3 << 66;
        QTest::newRow("big numbers") << 2000000000 << 2100000000 << 95;
    }
    void progress()
    {
        QFETCH(int, progress);
        QFETCH(int, progressMax);
        QFETCH(int, shown);
        // The bar stays hidden until the first ProgressChange.
        QVERIFY(m_sheet->ProgressBar()->isHidden());
        emit m_sheet->WebBrowser()->ProgressChange(progress, progressMax);
        QVERIFY(!m_sheet->ProgressBar()->isHidden());
        QCOMPARE(m_sheet->ProgressBar()->value(), shown);
        // The bar's x is the status panel width less 105.
        QCOMPARE(m_sheet->ProgressBar()->x(), m_sheet->StatusPanel()->width() - 105);
    }

    void progressMaxZeroEndsBusy()
    {
        HttpResponse slow;
        slow.body = "<html><head><title>Slow</title></head></html>";
        // The 3000 ms delay keeps the real load running while the test emits its own progress
        // values.
        slow.delayMs = 3000;
        m_server.setResponse("/slow", slow);
        // stateChanged is emitted when Busy begins.
        QSignalSpy state(m_sheet, &TzkWebTabSheet::stateChanged);
        m_sheet->Navigate(m_server.url("/slow").toString());
        QTRY_VERIFY(m_sheet->Busy());
        QVERIFY(!state.isEmpty());
        emit m_sheet->WebBrowser()->ProgressChange(30, 100);
        QVERIFY(m_sheet->Busy());
        // A progressMax of 0 ends Busy and hides the bar, even though the slow response has not
        // yet arrived.
        emit m_sheet->WebBrowser()->ProgressChange(0, 0);
        QVERIFY(!m_sheet->Busy());
        QVERIFY(m_sheet->ProgressBar()->isHidden());
    }

    void realLoadEndsWithBarHiddenAndNotBusy()
    {
        m_server.setPage("/p", "<html><head><title>P</title></head><body>p</body></html>");
        m_sheet->Navigate(m_server.url("/p").toString());
        QTRY_COMPARE(m_sheet->Title(), QStringLiteral("P"));
        QTRY_VERIFY(!m_sheet->Busy());
        QTRY_VERIFY(m_sheet->ProgressBar()->isHidden());
        // SetWebBrowser makes the sheet the browser's parent widget.
        QCOMPARE(m_sheet->WebBrowser()->parentWidget(), m_sheet);
        // The browser fills the sheet above the status line.
        QTRY_COMPARE(m_sheet->WebBrowser()->geometry(),
                     QRect(0, 0, m_sheet->width(), m_sheet->height() - m_sheet->StatusPanel()->height()));
    }

    void replacingTheBrowserDestroysTheOldOne()
    {
        QPointer<TzkEmbeddedWb> old = m_sheet->WebBrowser();
        TzkEmbeddedWb *replacement = m_tabs->CreateBareBrowser();
        m_sheet->SetWebBrowser(replacement);
        // Replacing the browser deletes the old one, as the nulled QPointer shows, and the new
        // browser's Sheet points back to this sheet.
        QVERIFY(old.isNull());
        QCOMPARE(m_sheet->WebBrowser(), replacement);
        QCOMPARE(replacement->Sheet(), m_sheet);
        // nullptr is accepted and leaves the sheet with no browser.
        m_sheet->SetWebBrowser(nullptr);
        QCOMPARE(m_sheet->WebBrowser(), nullptr);
        // Without a browser, titles change nothing.
        m_sheet->Navigate("about:blank");
        QCOMPARE(m_sheet->Title(), QString());
    }

private:
    HttpServer m_server;
    std::unique_ptr<QWidget> m_window;
    TPage95Control *m_pc = nullptr;
    std::unique_ptr<TabManager> m_tabs;
    // Non-owning pointer to the tab made by NewTab in init.
    TzkWebTabSheet *m_sheet = nullptr;
};

VAREMBRA_TEST_MAIN(TestZkTabSheet)
#include "tst_zktabsheet.moc"
