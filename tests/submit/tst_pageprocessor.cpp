// The page automation dispatcher on real pages: ProcessPage runs on a page
// served from 127.0.0.1 through the snapshot/apply runner, and what it did is
// read back from the page and from the server.

#include "submit/pageprocessor.h"
#include "util/httpserver.h"
#include "util/testmain.h"
#include "util/webutil.h"

#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <optional>

namespace {

const QString kNotFound = QStringLiteral("Submit button not found.");

ProcessContext feedContext()
{
    ProcessContext context;
    context.feed.Url = QStringLiteral("http://feeds.example/rss.xml");
    context.feed.EMail = QStringLiteral("owner@example.org");
    context.feed.Category = QStringLiteral("Science");
    return context;
}

const QByteArray kFormPage = "<html><body><p>Add your feed to our directory</p>"
                             "<form action=\"/got\" method=\"get\">"
                             "<input name=\"rss_url\"><input name=\"email\"><input name=\"category\">"
                             "<input name=\"title\" value=\"keep\"><input type=\"checkbox\" name=\"agree\">"
                             "<input type=\"submit\" name=\"go\" value=\"Submit\">"
                             "</form></body></html>";

} // namespace

class TestPageProcessor : public QObject
{
    Q_OBJECT

    QWebEngineProfile *m_profile = nullptr;
    QWebEnginePage *m_page = nullptr;
    HttpServer m_server;
    HttpServer m_other; // another port: another origin

    PageRunResult runSync(const QString &mode, PageAutomation::After after = PageAutomation::After::Skip)
    {
        std::optional<PageRunResult> result;
        QObject receiver;
        ProcessWebPage(m_page, mode, feedContext(), &receiver,
                       [&result](const PageRunResult &run) { result = run; }, after);
        QTRY_VERIFY_WITH_TIMEOUT_NOFAIL(result.has_value(), 20000);
        if (!result)
            qWarning("the run never ended");
        return result.value_or(PageRunResult());
    }

    QString js(const QString &script) { return webutil::evaluateJavaScriptSync(*m_page, script).toString(); }

    bool open(const QByteArray &top)
    {
        m_server.setPage("/", top);
        return webutil::loadSync(*m_page, m_server.url());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        QVERIFY(m_other.start());
        m_profile = new QWebEngineProfile(this); // off the record
        m_page = new QWebEnginePage(m_profile, this);
        m_server.setPage("/form", kFormPage);
        m_server.setPage("/got", "<html><body>Thank you</body></html>");
        m_other.setPage("/form", kFormPage);
    }
    void cleanupTestCase()
    {
        delete m_page;
        m_page = nullptr;
    }
    void init() { m_server.clearRequests(); }

    void ordinaryPageIsFilled()
    {
        QVERIFY(open(kFormPage));
        const PageRunResult run = runSync(QString());
        QVERIFY(!run.process.error);
        QCOMPARE(run.process.processedDocuments, QList<QList<int>>({{}}));
        QVERIFY(run.process.messages.isEmpty());
        QVERIFY(run.clicks.isEmpty());
        const QString read = js("var f = document.forms[0];"
                                "[f.rss_url.value, f.email.value, f.category.value, f.title.value, f.agree.checked].join('|')");
        QCOMPARE(read, QString("http://feeds.example/rss.xml|owner@example.org|Science|keep|true"));
    }

    void framesetFillsEachFrameInOrder()
    {
        m_server.setPage("/nav", "<html><body><a href=\"/form\">Add a feed</a> <a href=\"/got\">Help</a></body></html>");
        QVERIFY(open("<html><frameset cols=\"30%,70%\"><frame src=\"/nav\"><frame src=\"/form\"></frameset></html>"));
        const PageRunResult run = runSync(QString());
        QVERIFY(!run.process.error);
        QCOMPARE(run.process.processedDocuments, QList<QList<int>>({{0}, {1}}));
        QCOMPARE(js("window.frames[1].document.forms[0].rss_url.value"), QString("http://feeds.example/rss.xml"));
    }

    void oneButtonInThreeFramesIsClickedOnceAndTheMessageComesTwice()
    {
        m_server.setPage("/a", "<html><body>Step one: read the rules</body></html>");
        m_server.setPage("/c", "<html><body>Step three: wait for review</body></html>");
        QVERIFY(open("<html><frameset rows=\"30%,40%,30%\"><frame src=\"/a\"><frame src=\"/form\"><frame src=\"/c\">"
                     "</frameset></html>"));
        const PageRunResult run = runSync(QStringLiteral("submit"));
        QVERIFY(!run.process.error);
        QCOMPARE(run.process.processedDocuments, QList<QList<int>>({{0}, {1}, {2}}));
        QCOMPARE(run.process.messages, QStringList({kNotFound, kNotFound}));
        QCOMPARE(run.clicks.size(), 1);
        QCOMPARE(run.clicks[0].frame, QList<int>({1}));
        QCOMPARE(run.clicks[0].name, QString("go"));
        QTRY_COMPARE(m_server.requestsFor("/got").size(), 1);
        QVERIFY(m_server.requestsFor("/got").first().path.contains("go=Submit"));
    }

    void pageWithAtMostThreeCharactersAndNoFramesIsUntouched()
    {
        QVERIFY(open("<html><body>Go:<form><input name=\"rss_url\" value=\"mine\"><input type=\"checkbox\" name=\"c\">"
                     "<img alt=\"\"></form></body></html>"));
        const PageRunResult run = runSync(QString());
        QVERIFY(!run.process.error);
        QVERIFY(run.process.processedDocuments.isEmpty());
        QCOMPARE(js("var f = document.forms[0]; f.rss_url.value + '|' + f.c.checked"), QString("mine|false"));
    }

    void inlineFrameOfAnOrdinaryPageIsUntouched()
    {
        QVERIFY(open("<html><body><p>Our directory lists feeds.</p><form><input name=\"feed_xml\"></form>"
                     "<iframe src=\"/form\"></iframe></body></html>"));
        QTRY_COMPARE(js("window.frames[0].document.readyState"), QString("complete"));
        const PageRunResult run = runSync(QString());
        QVERIFY(!run.process.error);
        QCOMPARE(run.process.processedDocuments, QList<QList<int>>({{}}));
        QCOMPARE(js("document.forms[0].feed_xml.value"), QString("http://feeds.example/rss.xml"));
        QCOMPARE(js("window.frames[0].document.forms[0].rss_url.value"), QString());
    }

    void crossOriginFrameEndsTheRunKeepingEarlierChanges()
    {
        const QByteArray top = "<html><frameset cols=\"33%,33%,34%\"><frame src=\"/form\"><frame src=\""
            + m_other.url("/form").toEncoded() + "\"><frame src=\"/form\"></frameset></html>";
        QVERIFY(open(top));
        const PageRunResult run = runSync(QString());
        QVERIFY(run.process.error);
        QVERIFY(!run.process.error->isEmpty());
        QCOMPARE(run.process.processedDocuments, QList<QList<int>>({{0}}));
        QCOMPARE(js("window.frames[0].document.forms[0].rss_url.value"), QString("http://feeds.example/rss.xml"));
        QCOMPARE(js("window.frames[2].document.forms[0].rss_url.value"), QString());
    }

    void pageChangingAFieldMeanwhileIsAnError()
    {
        QVERIFY(open(kFormPage));
        std::optional<PageRunResult> result;
        QObject receiver;
        ProcessWebPage(m_page, QString(), feedContext(), &receiver, [&result](const PageRunResult &run) { result = run; });
        // Runs in the page between the snapshot and the changes: script
        // calls reach the page in the order made.
        m_page->runJavaScript(QStringLiteral("document.forms[0].email.name = 'contact_mail';"));
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 20000);
        QVERIFY(result->process.error);
        // The operation before the changed field was made.
        QCOMPARE(js("document.forms[0].rss_url.value"), QString("http://feeds.example/rss.xml"));
        QCOMPARE(js("document.forms[0].category.value"), QString());
    }

    void afterReadShowsTheChangedPage()
    {
        QVERIFY(open(kFormPage));
        const PageRunResult run = runSync(QString(), PageAutomation::After::Read);
        QVERIFY(run.after);
        bool found = false;
        for (const ElementData &e : std::as_const(run.after->elements)) {
            if (e.name == QLatin1String("email")) {
                QCOMPARE(e.value, QString("owner@example.org"));
                found = true;
            }
        }
        QVERIFY(found);
    }

    void noPageProcessesNothing()
    {
        std::optional<PageRunResult> result;
        QObject receiver;
        ProcessWebPage(nullptr, QStringLiteral("submit"), feedContext(), &receiver,
                       [&result](const PageRunResult &run) { result = run; });
        QVERIFY(!result); // never from inside the call
        QTRY_VERIFY(result.has_value());
        QVERIFY(!result->process.error);
        QVERIFY(result->process.messages.isEmpty());
        QVERIFY(result->process.processedDocuments.isEmpty());
    }

    void goneReceiverHearsNothing()
    {
        QVERIFY(open(kFormPage));
        bool called = false;
        auto *receiver = new QObject;
        ProcessWebPage(m_page, QString(), feedContext(), receiver, [&called](const PageRunResult &) { called = true; });
        delete receiver;
        // A later run on the same page ends after the first one.
        const PageRunResult later = runSync(QString());
        QVERIFY(!later.process.error);
        QVERIFY(!called);
        // The first run still filled the page.
        QCOMPARE(js("document.forms[0].email.value"), QString("owner@example.org"));
    }
};

VAREMBRA_TEST_MAIN(TestPageProcessor)
#include "tst_pageprocessor.moc"
