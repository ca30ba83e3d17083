// Pages that attack the fill: each is a real page served from 127.0.0.1 in a
// real window. Whatever the page does, the run ends (done or abandoned with
// a clear message), the window keeps answering input while it runs, the tab
// can be used afterwards, and what the snapshot carries stays within its
// caps.
#include "submit/pageprocessor.h"
#include "submit/webpagedocument.h"
#include "util/httpserver.h"
#include "util/testmain.h"
#include "util/webutil.h"

#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWidget>

#include <optional>

namespace {

ProcessContext feedContext()
{
    ProcessContext context;
    context.feed.Url = QStringLiteral("http://feeds.example/rss.xml");
    context.feed.EMail = QStringLiteral("owner@example.org");
    context.feed.Category = QStringLiteral("Science");
    return context;
}

const QByteArray kForm = "<form action=\"/got\"><input name=\"rss_url\"><input name=\"email\">"
                         "<input type=\"submit\" name=\"go\" value=\"Submit\"></form>";

} // namespace

class TestHostilePages : public QObject
{
    Q_OBJECT

    HttpServer m_server;
    QWebEngineProfile *m_profile = nullptr;
    QWidget *m_window = nullptr;
    QWebEngineView *m_view = nullptr;
    QLineEdit *m_edit = nullptr;

    QWebEnginePage *page() const { return m_view->page(); }
    QString js(const QString &script, int timeoutMs = 30000)
    {
        return webutil::evaluateJavaScriptSync(*page(), script, QWebEngineScript::MainWorld, timeoutMs).toString();
    }

    // Starts a fill run; while it has not ended, types into the window's
    // line edit to show that the window answers input meanwhile.
    PageRunResult runAndType(int *typedWhileRunning)
    {
        std::optional<PageRunResult> result;
        QObject receiver;
        ProcessWebPage(page(), QString(), feedContext(), &receiver,
                       [&result](const PageRunResult &run) { result = run; });
        m_edit->clear();
        int typed = 0;
        QElapsedTimer limit;
        limit.start();
        while (!result && limit.elapsed() < 120000) {
            QTest::keyClick(m_edit, Qt::Key_A);
            if (!result)
                typed = int(m_edit->text().size());
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        *typedWhileRunning = typed;
        if (!result)
            qWarning("the run never ended");
        return result.value_or(PageRunResult());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        m_server.setPage("/plain", "<html><body><p>An ordinary directory page.</p>" + kForm + "</body></html>");
        m_server.setPage("/got", "<html><body>Thank you</body></html>");
        m_profile = new QWebEngineProfile(this);
        m_window = new QWidget;
        auto *layout = new QVBoxLayout(m_window);
        m_edit = new QLineEdit(m_window);
        m_view = new QWebEngineView(m_window);
        m_view->setPage(new QWebEnginePage(m_profile, m_view));
        layout->addWidget(m_edit);
        layout->addWidget(m_view);
        m_window->resize(800, 600);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }
    void cleanupTestCase()
    {
        delete m_window;
    }

    void init()
    {
        PageAutomation::setRunTimeout(PageAutomation::DefaultRunTimeoutMs);
    }

    // The tab is usable: a fill on an ordinary page of another site works.
    void tabIsUsableAfterwards()
    {
        QUrl other = m_server.url("/plain");
        other.setHost(QStringLiteral("localhost")); // another site: a page may have hung its own
        QVERIFY(webutil::loadSync(*page(), other, 60000));
        int typed = 0;
        const PageRunResult run = runAndType(&typed);
        QVERIFY2(!run.process.error, qPrintable(run.process.error.value_or(QString())));
        QCOMPARE(js("document.forms[0].rss_url.value"), QString("http://feeds.example/rss.xml"));
    }

    void twoHundredThousandFields()
    {
        QByteArray body = "<html><body><p>A directory with a very long form.</p><form action=\"/got\">";
        for (int i = 0; i < 200000; ++i)
            body += "<input name=\"f" + QByteArray::number(i) + "\">";
        body += "<input name=\"rss_url\"></form></body></html>";
        m_server.setPage("/many", body);
        QVERIFY(webutil::loadSync(*page(), m_server.url("/many"), 120000));
        int typed = 0;
        const PageRunResult run = runAndType(&typed);
        QVERIFY2(!run.process.error, qPrintable(run.process.error.value_or(QString())));
        QCOMPARE(js("document.getElementsByName('rss_url')[0].value"), QString("http://feeds.example/rss.xml"));
        tabIsUsableAfterwards();
    }

    void twentyMegabyteNameAndValue()
    {
        m_server.setPage("/huge", "<html><body><p>A directory with a very large field.</p>" + kForm
                         // Hidden, so that the engine does not lay out 20 MB of
                         // text: what is hostile here is the size of the texts.
                         + "<script>var big = 'x'.repeat(20 * 1024 * 1024);"
                           "var f = document.forms[0];"
                           "var a = document.createElement('input'); a.name = 'n' + big; f.appendChild(a);"
                           "var b = document.createElement('input'); b.type = 'hidden'; b.name = 'big'; b.value = big;"
                           "f.appendChild(b);"
                           "var t = document.createElement('textarea'); t.name = 'notes'; t.style.display = 'none';"
                           "t.value = big; f.appendChild(t);"
                           "</script></body></html>");
        QVERIFY(webutil::loadSync(*page(), m_server.url("/huge")));
        std::optional<PageRunResult> result;
        QObject receiver;
        ProcessWebPage(page(), QString(), feedContext(), &receiver,
                       [&result](const PageRunResult &run) { result = run; }, PageAutomation::After::Read);
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 120000);
        QVERIFY2(!result->process.error, qPrintable(result->process.error.value_or(QString())));
        QCOMPARE(js("document.forms[0].rss_url.value"), QString("http://feeds.example/rss.xml"));
        // The page's own large texts are left as they were...
        QCOMPARE(js("String(document.forms[0].big.value.length) + ' ' + document.forms[0].notes.value.length"),
                 QString("20971520 20971520"));
        // ...and the snapshot carried only their first part.
        QVERIFY(result->after);
        qsizetype longest = 0;
        for (const ElementData &element : std::as_const(result->after->elements))
            longest = qMax(longest, qMax(element.name.size(), element.value.size()));
        QVERIFY2(longest <= MaxSnapshotText, qPrintable(QString::number(longest)));

        // The page script's own answer is small: the 60 MB of texts never
        // leave the page.
        QFile script(QStringLiteral(":/js/pagedocument.js"));
        QVERIFY(script.open(QIODevice::ReadOnly));
        const QVariant length = webutil::evaluateJavaScriptSync(
            *page(),
            QString::fromUtf8(script.readAll())
                + QStringLiteral(";varembraPageDocument.snapshot({run: -1, limits: {elements: %1, text: %2, total: %3, "
                                 "short: %4}}).length")
                      .arg(MaxSnapshotElements)
                      .arg(MaxSnapshotText)
                      .arg(MaxSnapshotTextTotal)
                      .arg(ShortSnapshotText),
            QWebEngineScript::ApplicationWorld, 60000);
        QVERIFY2(length.toInt() > 0 && length.toInt() < 64 * 1024, qPrintable(length.toString()));
        tabIsUsableAfterwards();
    }

    void blockedScriptThread()
    {
        m_server.setPage("/blocked", "<html><body><p>This page never lets go.</p>" + kForm
                         + "<script>setTimeout(function () { for (;;) {} }, 0);</script></body></html>");
        QVERIFY(webutil::loadSync(*page(), m_server.url("/blocked")));
        PageAutomation::setRunTimeout(3000);
        int typed = 0;
        const PageRunResult run = runAndType(&typed);
        QVERIFY(run.process.error);
        QCOMPARE(*run.process.error, QString("The page did not answer within 3 seconds: the run was abandoned."));
        // The window took the keys typed while the page held the run.
        QVERIFY(typed > 0);
        tabIsUsableAfterwards();
    }

    void framesNavigateAway()
    {
        // Each frame replaces itself as soon as it has loaded, for ever.
        m_server.setHandler([this](const HttpRequest &request, HttpResponse &response) {
            if (!request.path.startsWith("/restless"))
                return false;
            response.body = "<html><body>" + kForm
                + "<script>setTimeout(function () { location.replace('/restless?' + Math.random()); }, 0);"
                  "</script></body></html>";
            return true;
        });
        m_server.setPage("/frames", "<html><frameset cols=\"25%,25%,25%,25%\"><frame src=\"/restless\">"
                                    "<frame src=\"/restless\"><frame src=\"/plain\"><frame src=\"/restless\">"
                                    "</frameset></html>");
        QVERIFY(webutil::loadSync(*page(), m_server.url("/frames")));
        for (int round = 0; round < 5; ++round) {
            int typed = 0;
            const PageRunResult run = runAndType(&typed);
            // Done, or ended with a reason; never hanging.
            if (run.process.error)
                QVERIFY(!run.process.error->isEmpty());
        }
        m_server.setHandler({});
        tabIsUsableAfterwards();
    }

    void bodyReplacedInALoop()
    {
        m_server.setPage("/loop", "<html><body>" + kForm
                         + "</body><script>var html = document.body.innerHTML;"
                           "(function again() { document.body.innerHTML = html; setTimeout(again, 0); })();"
                           "</script></html>");
        QVERIFY(webutil::loadSync(*page(), m_server.url("/loop")));
        for (int round = 0; round < 5; ++round) {
            int typed = 0;
            const PageRunResult run = runAndType(&typed);
            if (run.process.error)
                QVERIFY(!run.process.error->isEmpty());
        }
        tabIsUsableAfterwards();
    }
};

VAREMBRA_TEST_MAIN(TestHostilePages)
#include "tst_hostilepages.moc"
