// The submission ledger through the real main window: what the user's work
// on the sites records, which site a tab works for, "Next site to do", the
// marks, the report window and its exports, and a ledger that is damaged or
// cannot be written. Pages come from 127.0.0.1 and localhost.

#include "app/ledgerrecorder.h"
#include "app/ledgerreportwindow.h"
#include "submit/ledger/ledger.h"

#include "app/mainwindowfixture.h"
#include "util/httpserver.h"
#include "util/testmain.h"
#include "util/webutil.h"

#include <QAction>
#include <QInputDialog>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTcpServer>
#include <QWebEnginePage>

namespace {
// Served at /feed and /other-form. init's settings give only a URL and an e-mail, so the tests
// expect rss_url and email to be recorded as filled and comment to be left out.
const QByteArray kFeedForm = "<html><head><title>Add feed</title></head><body><p>Add your feed</p>"
                             "<form action=\"/add\" method=\"post\">"
                             "<input name=\"rss_url\"><input name=\"email\"><input name=\"comment\">"
                             "<input type=\"submit\" name=\"add\" value=\"Add feed\"></form></body></html>";
// Served at /login-page, which is site 1; the tests expect that site to end in the Login state
// with nothing filled.
const QByteArray kLoginForm = "<html><body><p>Members sign in here</p><form action=\"/login\" method=\"post\">"
                              "<input name=\"username\"><input type=\"password\" name=\"pass\">"
                              "<input type=\"submit\" name=\"signin\" value=\"Sign in\"></form></body></html>";
// Served at /plain, which is site 4; with no form to fill, that site only reaches the Opened
// state.
const QByteArray kNoForm = "<html><body><p>Nothing to fill here</p></body></html>";

// Splits RFC 4180 text into records of fields.
QList<QStringList> parseCsv(const QByteArray &bytes)
{
    const QString text = QString::fromUtf8(bytes);
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes, a doubled quote stands for one literal quote, so both characters are
            // consumed.
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            record.append(field);
            field.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            record.append(field);
            records.append(record);
            record.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
    }
    // A last record that is not ended by CRLF is not returned. The export test counts header plus
    // one record per site, so every exported row must end with CRLF.
    return records;
}
} // namespace

// initTestCase sets up the server, its pages and the refused port once for all tests. init builds
// a fresh MainWindowFixture for each test, and cleanup tears it down again.
class TestLedgerWindow : public QObject
{
    Q_OBJECT

    HttpServer m_server;
    // Handed to the web profile in initTestCase. startPage checks afterwards that it blocked
    // nothing.
    LoopbackOnlyInterceptor m_interceptor;
    std::unique_ptr<MainWindowFixture> m_f;
    // Bound and released again in initTestCase, so nothing is expected to listen there and site
    // 3's connection is refused.
    quint16 m_refusedPort = 0;

    // Sites: one on localhost (alone on its host), the others on 127.0.0.1.
    QString local(const QString &path) const
    {
        return QStringLiteral("http://localhost:%1%2").arg(m_server.port()).arg(path);
    }
    QString loop(const QString &path) const { return m_server.url(path).toString(); }
    QStringList sites() const
    {
        return {local(QStringLiteral("/feed")), loop(QStringLiteral("/login-page")), loop(QStringLiteral("/feed")),
                QStringLiteral("http://127.0.0.1:%1/").arg(m_refusedPort), loop(QStringLiteral("/plain"))};
    }
    TfrmBrwMain *openWindow()
    {
        // Each site goes on its own CRLF-ended line after the first line.
        QByteArray list = "3\r\n";
        for (const QString &site : sites())
            list += site.toUtf8() + "\r\n";
        m_f->writeFile(QStringLiteral("rsssites.dat"), list);
        TfrmBrwMain *window = m_f->createWindow();
        // The ledger is read once the window is shown.
        QTRY_VERIFY_WITH_TIMEOUT_NOFAIL(window && window->siteStatesShown(), 30000);
        // The wait does not fail on its own. A null result lets each caller's QVERIFY report the
        // failure.
        return window && window->siteStatesShown() ? window : nullptr;
    }
    Ledger *ledger() const { return m_f->window()->ledger(); }
    QString stateOf(const QString &site) const
    {
        const std::optional<LedgerSite> row = ledger()->site(site);
        return row ? row->state : QStringLiteral("<none>");
    }
    QListWidget *siteList() const { return m_f->window()->siteListBox(); }
    QVariant js(TzkWebTabSheet *tab, const QString &script)
    {
        return webutil::evaluateJavaScriptSync(*tab->WebBrowser()->page(), script);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        MainWindowEnv::prepareProfile(this, &m_interceptor);
        m_server.setPage("/feed", kFeedForm);
        m_server.setPage("/other-form", kFeedForm);
        m_server.setPage("/login-page", kLoginForm);
        m_server.setPage("/plain", kNoForm);
        m_server.setPage("/opener", "<html><body><p>Directory home</p></body></html>");
        // Any POST, whatever its path, gets the answer page. Returning false for other methods
        // leaves them to the pages registered with setPage.
        m_server.setHandler([](const HttpRequest &request, HttpResponse &response) {
            if (request.method != "POST")
                return false;
            response.body = "<html><head><title>Feed received \xe2\x80\x94 merci</title></head>"
                            "<body><p>Your feed was added.</p></body></html>";
            return true;
        });
        // A port nobody listens on.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        m_refusedPort = probe.serverPort();
        probe.close();
    }

    void init()
    {
        m_f = std::make_unique<MainWindowFixture>();
        QVERIFY(m_f->isValid());
        QVERIFY(m_f->writeFile(QStringLiteral("rssetup.ini"),
                               "[RSS]\r\nCategory=News\r\nURL=http://feeds.example/news.xml\r\nEMail=me@example.org\r\n"));
    }
    void cleanup() { m_f.reset(); }

    // A site is opened by selecting its row. Each state is polled, because loading and filling
    // happen after the selection returns.
    void workOnSitesIsRecorded()
    {
        QVERIFY(openWindow());
        QVERIFY(ledger()->isWritable());
        QCOMPARE(stateOf(sites()[0]), ledgerstate::New);

        // A site chosen in the list opens and is filled.
        siteList()->setCurrentRow(0);
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(sites()[0]), ledgerstate::Filled, 30000);
        // The order of the filled list follows the form's order, and comment is not in it.
        QCOMPARE(ledger()->site(sites()[0])->filled, (QStringList{"rss_url", "email"}));
        // The row shows it.
        QTRY_VERIFY(m_f->window()->siteToolTip(0).contains(QStringLiteral("filled")));

        // A login page: nothing filled.
        siteList()->setCurrentRow(1);
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(sites()[1]), ledgerstate::Login, 30000);

        // A refused connection.
        siteList()->setCurrentRow(3);
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(sites()[3]), ledgerstate::Failed, 30000);
        // The failed row keeps the error text of the refused connection.
        QVERIFY(!ledger()->site(sites()[3])->error.isEmpty());

        // A page without a form.
        siteList()->setCurrentRow(4);
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(sites()[4]), ledgerstate::Opened, 30000);
        // Neither the refused connection nor the formless page may raise an error dialog.
        QVERIFY(m_f->messages.errors.isEmpty());
    }

    void submitRecordsTheAnswerAndKeepsACopy()
    {
        TfrmBrwMain *window = openWindow();
        QVERIFY(window);
        siteList()->setCurrentRow(0);
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(sites()[0]), ledgerstate::Filled, 30000);
        window->ToolButton9Click();
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(sites()[0]), ledgerstate::Submitted, 30000);
        // A copy of the row taken once the site is Submitted; later asserts read its fields.
        const LedgerSite site = *ledger()->site(sites()[0]);
        QCOMPARE(site.answerTitle, QStringLiteral("Feed received — merci"));
        QCOMPARE(QUrl(site.answerUrl).path(), QStringLiteral("/add"));
        QVERIFY(site.submittedAt.isValid());
        // The saved answer page must lie inside the ledger's answers directory.
        QVERIFY(site.answerCopy.startsWith(ledger()->answersDirectory()));
        // The copy is written by the engine a moment later; it loads.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(site.answerCopy).size() > 0, 30000);
        QWebEnginePage page(webprofile::profile());
        // The load is retried because the copy may still be growing when it is first seen.
        QTRY_VERIFY_WITH_TIMEOUT(webutil::loadSync(page, QUrl::fromLocalFile(site.answerCopy)), 30000);
        QTRY_COMPARE(page.title(), QStringLiteral("Feed received — merci"));
        // Scripts do not run in a saved copy: its text is read as the user sees it.
        QString text;
        // toPlainText answers asynchronously into the captured string, which QTRY polls.
        page.toPlainText([&text](const QString &plain) { text = plain; });
        QTRY_VERIFY(text.contains(QStringLiteral("Your feed was added.")));
        // The report opens the saved copy in a tab.
        LedgerReportWindow *report = window->ShowSubmissionReport(ledgerstate::Submitted);
        QCOMPARE(report->model()->rowCount(), 1);
        report->view()->setCurrentIndex(report->model()->index(0, 0));
        const int tabs = m_f->tabs()->tabCount();
        report->findChild<QPushButton *>(QStringLiteral("btnAnswerCopy"))->click();
        QTRY_COMPARE(m_f->tabs()->tabCount(), tabs + 1);
        QTRY_COMPARE_WITH_TIMEOUT(m_f->tabs()->currentTab()->WebBrowser()->url(), QUrl::fromLocalFile(site.answerCopy),
                                  30000);
        QTRY_COMPARE_WITH_TIMEOUT(m_f->tabs()->currentTab()->Title(), QStringLiteral("Feed received — merci"), 30000);
        report->close();
        // Back to the first tab, the one that submitted and now shows the answer page, so the next
        // fill acts on that page.
        m_f->tabs()->SetCurrentTab(m_f->tabs()->tabAt(0));
        // The answer page's own fill counts for nothing more.
        window->ToolButton7Click();
        // The fill of the answer page is still recorded as events for site 0, but the state stays
        // Submitted and is not moved back.
        QTRY_VERIFY(ledger()->eventCount(sites()[0]) >= 3);
        QCOMPARE(stateOf(sites()[0]), ledgerstate::Submitted);
    }

    void attribution()
    {
        TfrmBrwMain *window = openWindow();
        QVERIFY(window);
        // The second argument of pageRunSeen is the site a page run was attributed to, or an empty
        // string when there is none.
        QSignalSpy seen(window->ledgerRecorder(), &LedgerRecorder::pageRunSeen);

        // A tab opened from the list works for its site wherever it goes,
        // and so does the pop-up it opens.
        siteList()->setCurrentRow(4);
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(sites()[4]), ledgerstate::Opened, 30000);
        TzkWebTabSheet *tab = m_f->tabs()->currentTab();
        // The pop-up opens /other-form on localhost from the tab that works for site 4.
        js(tab, QStringLiteral("window.open('%1'); true").arg(local(QStringLiteral("/other-form"))));
        QTRY_COMPARE(m_f->tabs()->tabCount(), 2);
        // The pop-up's form fill counts for site 4, its opener's site.
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(sites()[4]), ledgerstate::Filled, 30000);
        // Not the localhost site, although the pop-up is on its host.
        QCOMPARE(stateOf(sites()[0]), ledgerstate::New);

        // Opened by address: the one site on the page's host.
        seen.clear();
        // No opener and no list row: site 0 is chosen only because it is the one site on
        // localhost.
        window->OpenUrl(local(QStringLiteral("/plain")));
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(sites()[0]), ledgerstate::Opened, 30000);

        // Opened by address on a host with several sites: nothing recorded.
        seen.clear();
        const int before = ledger()->eventCount();
        window->OpenUrl(loop(QStringLiteral("/other-form")));
        // Waiting for the signal makes sure the page has run before the event count is compared;
        // an early comparison would pass vacuously.
        QTRY_VERIFY_WITH_TIMEOUT(!seen.isEmpty(), 30000);
        QCOMPARE(seen.last().at(1).toString(), QString());
        QCOMPARE(ledger()->eventCount(), before);
        QCOMPARE(stateOf(sites()[2]), ledgerstate::New);
    }

    void nextSiteToDo()
    {
        TfrmBrwMain *window = openWindow();
        QVERIFY(window);
        QAction *next = window->action(QStringLiteral("actNextSite"));
        QVERIFY(next);
        QCOMPARE(next->text(), QStringLiteral("Next site to do"));
        QVERIFY(!next->shortcut().isEmpty());

        // Listed and skipped sites are passed over by NextSiteToDo.
        window->MarkSite(0, ledgerstate::Listed);
        window->MarkSite(1, ledgerstate::Skipped);
        // The third site is open in a tab: the fourth is next.
        siteList()->setCurrentRow(2);
        QTRY_COMPARE(m_f->tabs()->tabCount(), 1);
        // NextSiteToDo returns the chosen site and also opens it in a new tab.
        QCOMPARE(window->NextSiteToDo(), sites()[3]);
        QTRY_COMPARE(m_f->tabs()->tabCount(), 2);
        // The shortcut: the fourth has a tab now, so the fifth.
        QTest::keyClick(window, next->shortcut()[0].key(), next->shortcut()[0].keyboardModifiers());
        QTRY_COMPARE(m_f->tabs()->tabCount(), 3);
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(sites()[4]), ledgerstate::Opened, 30000);
        // A submitted site is done; every other one has a tab.
        QCOMPARE(window->NextSiteToDo(), QString());
        QCOMPARE(m_f->messages.informed.size(), 1);
        QCOMPARE(m_f->tabs()->tabCount(), 3);
    }

    void marksFromTheContextMenu()
    {
        TfrmBrwMain *window = openWindow();
        QVERIFY(window);
        // The signal is emitted with a point inside row 2, so the menu is built for site 2 without
        // a real right click.
        emit siteList()->customContextMenuRequested(siteList()->visualItemRect(siteList()->item(2)).center());
        QMenu *menu = window->findChild<QMenu *>(QStringLiteral("popSiteList"));
        QVERIFY(menu);
        QStringList texts;
        for (QAction *a : menu->actions())
            texts.append(a->text());
        // The exact texts and order of the four actions are checked.
        QCOMPARE(texts, (QStringList{"Mark as listed", "Mark as skipped", "Reset", "Note..."}));
        // The first action marks site 2 as listed.
        menu->actions().at(0)->trigger();
        menu->close();
        QCOMPARE(stateOf(sites()[2]), ledgerstate::Listed);
        QTRY_VERIFY(m_f->window()->siteToolTip(2).contains(QStringLiteral("listed")));

        window->MarkSite(2, ledgerstate::Skipped);
        QCOMPARE(stateOf(sites()[2]), ledgerstate::Skipped);
        // Marking as New puts the site back to its starting state.
        window->MarkSite(2, ledgerstate::New);
        QCOMPARE(stateOf(sites()[2]), ledgerstate::New);

        // EditSiteNote creates the dialog named dlgSiteNote, which is found, filled and accepted
        // here.
        window->EditSiteNote(2);
        auto *dialog = window->findChild<QInputDialog *>(QStringLiteral("dlgSiteNote"));
        QVERIFY(dialog);
        dialog->setTextValue(QStringLiteral("<b>asks</b> for a backlink"));
        dialog->accept();
        // The note is stored verbatim, tags included.
        QCOMPARE(ledger()->site(sites()[2])->note, QStringLiteral("<b>asks</b> for a backlink"));
        // Shown as written, not as markup.
        QTRY_VERIFY(m_f->window()->siteToolTip(2).contains(QStringLiteral("&lt;b&gt;asks")));
    }

    void reportWindowSortsFiltersOpensAndExports()
    {
        TfrmBrwMain *window = openWindow();
        QVERIFY(window);
        // A quote, a comma, a CRLF and non-ASCII text are each things a CSV field has to quote or
        // encode.
        const QString tricky = QStringLiteral("said \"later\", maybe\r\nsecond line, ünïcødé ✓");
        // Written to the ledger directly, without the browser, so the report has known rows to
        // show.
        ledger()->setNote(sites()[2], tricky);
        ledger()->markListed(sites()[4]);
        ledger()->recordFilled(sites()[0], sites()[0], {QStringLiteral("rss_url"), QStringLiteral("email")});

        LedgerReportWindow *report = window->ShowSubmissionReport();
        QVERIFY(report);
        LedgerReportModel *model = report->model();
        // Every site in the list gets a row, even those with no events.
        QCOMPARE(model->rowCount(), sites().size());
        QCOMPARE(model->siteAddress(0), sites()[0]);
        // Filled field names are joined by single spaces.
        QCOMPARE(model->data(model->index(0, LedgerReportModel::Filled)).toString(), QStringLiteral("rss_url email"));
        // Sorting by state, descending: "new" ... then "listed", "filled".
        report->view()->sortByColumn(LedgerReportModel::State, Qt::DescendingOrder);
        QCOMPARE(model->data(model->index(0, LedgerReportModel::State)).toString(), ledgerstate::New);
        QCOMPARE(model->data(model->index(model->rowCount() - 1, LedgerReportModel::State)).toString(),
                 ledgerstate::Filled);
        // Filtered by state.
        report->setStateFilter(ledgerstate::Listed);
        report->refresh();
        QCOMPARE(model->rowCount(), 1);
        QCOMPARE(model->siteAddress(0), sites()[4]);
        // A double-click opens the site in a tab that works for it.
        emit report->view()->doubleClicked(model->index(0, 0));
        QTRY_COMPARE(m_f->tabs()->tabCount(), 1);
        // The new tab works for site 4.
        QTRY_COMPARE(m_f->tabs()->currentTab()->WebBrowser()->WorkSite(), sites()[4]);

        // An empty filter shows every site again before the export.
        report->setStateFilter(QString());
        report->refresh();
        const QString csvPath = m_f->path(QStringLiteral("report.csv"));
        QVERIFY(report->exportCsv(csvPath));
        QFile csv(csvPath);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QList<QStringList> records = parseCsv(csv.readAll());
        // One header record plus one per site. The CRLF inside the quoted note must not split a
        // record.
        QCOMPARE(records.size(), sites().size() + 1);
        const int noteColumn = records[0].indexOf(QStringLiteral("Note"));
        QVERIFY(noteColumn >= 0);
        bool found = false;
        for (const QStringList &record : records) {
            // Every record is as wide as the header, so commas in the note did not add fields.
            QCOMPARE(record.size(), records[0].size());
            found = found || record.value(noteColumn) == tricky;
        }
        QVERIFY(found);

        const QString htmlPath = m_f->path(QStringLiteral("report.html"));
        // A note containing markup, to check that the HTML export escapes it.
        ledger()->setNote(sites()[1], QStringLiteral("<script>alert(1)</script>"));
        report->refresh();
        QVERIFY(report->exportHtml(htmlPath));
        QFile html(htmlPath);
        QVERIFY(html.open(QIODevice::ReadOnly));
        const QByteArray page = html.readAll();
        QVERIFY(!page.contains("<script>"));
        QVERIFY(page.contains("&lt;script&gt;alert(1)&lt;/script&gt;"));
    }

    void startPage()
    {
        // With this settings file, the window opens the start page in a tab of its own.
        QVERIFY(m_f->writeFile(QStringLiteral("vuduradeze.ini"), "[Internet Config]\r\nOption=1\r\n[MstURL]\r\n"));
        TfrmBrwMain *window = openWindow();
        QVERIFY(window);
        QTRY_COMPARE(m_f->tabs()->tabCount(), 1);
        TzkWebTabSheet *tab = m_f->tabs()->currentTab();
        QTRY_COMPARE_WITH_TIMEOUT(tab->WebBrowser()->url(), QUrl(appinfo::StartPageUrl), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(js(tab, QStringLiteral("document.readyState")).toString(), QStringLiteral("complete"),
                                  30000);
        // The start page shows the product title and the feed URL from rssetup.ini.
        QVERIFY(js(tab, QStringLiteral("document.body.textContent")).toString().contains(appinfo::ProductTitle));
        QVERIFY(js(tab, QStringLiteral("document.body.textContent")).toString().contains(QStringLiteral("http://feeds.example/news.xml")));
        // Nothing the start page loaded was blocked by the loopback interceptor.
        QVERIFY(m_interceptor.blocked().isEmpty());
        // The cell after the "new" state link holds the count of new sites; all five are new here.
        QCOMPARE(js(tab, QStringLiteral("document.querySelector('a.state[data-state=new]').parentNode.nextSibling.textContent"))
                     .toString(),
                 QString::number(sites().size()));

        // "Next site to do" on the page opens the first site.
        js(tab, QStringLiteral("document.getElementById('next').click(); true"));
        QTRY_COMPARE_WITH_TIMEOUT(m_f->tabs()->tabCount(), 2, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(sites()[0]), ledgerstate::Filled, 30000);
        // A count opens the report filtered.
        tab->WebBrowser()->Refresh();
        QTRY_COMPARE_WITH_TIMEOUT(js(tab, QStringLiteral("document.querySelector('a.state[data-state=filled]') !== null"))
                                      .toBool(),
                                  true, 30000);
        // A state link opens the report window filtered to that state.
        js(tab, QStringLiteral("document.querySelector('a.state[data-state=filled]').click(); true"));
        LedgerReportWindow *report = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((report = window->findChild<LedgerReportWindow *>()) && report->isVisible(), 30000);
        QCOMPARE(report->model()->stateFilter(), ledgerstate::Filled);
        QCOMPARE(report->model()->rowCount(), 1);
    }

    void webPagesCannotReachTheStartPage()
    {
        TfrmBrwMain *window = openWindow();
        QVERIFY(window);
        window->OpenUrl(loop(QStringLiteral("/opener")));
        QTRY_COMPARE(m_f->tabs()->tabCount(), 1);
        TzkWebTabSheet *tab = m_f->tabs()->currentTab();
        QTRY_COMPARE_WITH_TIMEOUT(js(tab, QStringLiteral("document.readyState")).toString(), QStringLiteral("complete"),
                                  30000);
        // Reading it, framing it, and following a link to it all fail.
        js(tab, QStringLiteral("window.fetchResult = 'pending';"
                               "fetch('varembra:start').then(function (r) { return r.text(); })"
                               ".then(function (t) { window.fetchResult = t; }, function () { window.fetchResult = 'refused'; });"
                               "var f = document.createElement('iframe'); f.src = 'varembra:start'; document.body.appendChild(f);"
                               "true"));
        QTRY_COMPARE_WITH_TIMEOUT(js(tab, QStringLiteral("window.fetchResult")).toString(), QStringLiteral("refused"), 30000);
        // A frame whose document cannot be read throws, which turns into an empty string here.
        // Either way, the product title must not be readable.
        QVERIFY(!js(tab, QStringLiteral("(function(){try{return document.querySelector('iframe').contentDocument.body.textContent}catch(e){return ''}})()"))
                     .toString()
                     .contains(appinfo::ProductTitle));
        QList<QUrl> visited;
        // Every URL the tab goes through is collected, to prove that none uses the app's scheme.
        connect(tab->WebBrowser()->page(), &QWebEnginePage::urlChanged, this, [&visited](const QUrl &u) { visited.append(u); });
        js(tab, QStringLiteral("location.href = 'varembra:start'; true"));
        // A later navigation to /plain gives the test a point to wait for, after which the earlier
        // navigation has had its chance.
        js(tab, QStringLiteral("setTimeout(function () { location.href = '/plain'; }, 0); true"));
        QTRY_COMPARE_WITH_TIMEOUT(tab->WebBrowser()->url().path(), QStringLiteral("/plain"), 30000);
        for (const QUrl &u : std::as_const(visited))
            QVERIFY2(u.scheme() != appinfo::AppScheme, qPrintable(u.toString()));
        // None of these attempts opened a tab.
        QCOMPARE(m_f->tabs()->tabCount(), 1);
    }

    void corruptLedgerIsMovedAside()
    {
        QVERIFY(QDir().mkpath(m_f->dataPath(QStringLiteral("varembra-rss-submitter"))));
        const QString path = m_f->dataPath(QStringLiteral("varembra-rss-submitter/ledger.sqlite"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Bytes that do not make a valid SQLite database, placed where the ledger lives.
            file.write(QByteArray(4096, '\x01'));
        }
        TfrmBrwMain *window = openWindow();
        QVERIFY(window);
        // One information message names the file the damaged ledger was moved to.
        QTRY_COMPARE(m_f->messages.informed.size(), 1);
        QVERIFY(m_f->messages.informed[0].contains(QStringLiteral("ledger.sqlite.corrupt-")));
        QVERIFY(QFileInfo::exists(ledger()->movedAsidePath()));
        // After the move a new ledger is created and recording works as usual, as the fill below
        // shows.
        QVERIFY(ledger()->isWritable());
        siteList()->setCurrentRow(0);
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(sites()[0]), ledgerstate::Filled, 30000);
    }

    void unwritableLedgerLetsBrowsingGoOn()
    {
        // A database that cannot be opened for writing: something else is in
        // its place.
        QVERIFY(QDir().mkpath(m_f->dataPath(QStringLiteral("varembra-rss-submitter/ledger.sqlite"))));
        TfrmBrwMain *window = openWindow();
        QVERIFY(window);
        // The unwritable ledger is reported exactly once, as an error.
        QTRY_COMPARE(m_f->messages.errors.size(), 1);
        QVERIFY(m_f->messages.errors[0].contains(QStringLiteral("cannot be written")));
        siteList()->setCurrentRow(0);
        QTRY_COMPARE(m_f->tabs()->tabCount(), 1);
        TzkWebTabSheet *tab = m_f->tabs()->currentTab();
        // Filling still works: rss_url gets the URL from rssetup.ini although nothing can be
        // recorded.
        QTRY_COMPARE_WITH_TIMEOUT(js(tab, QStringLiteral("document.getElementsByName('rss_url')[0] ? document.getElementsByName('rss_url')[0].value : ''"))
                                      .toString(),
                                  QStringLiteral("http://feeds.example/news.xml"), 30000);
        window->MarkSite(1, ledgerstate::Listed);
        // Marking a site afterwards adds no further error message.
        QCOMPARE(m_f->messages.errors.size(), 1);
    }
};

VAREMBRA_TEST_MAIN(TestLedgerWindow)
#include "tst_ledgerwindow.moc"
