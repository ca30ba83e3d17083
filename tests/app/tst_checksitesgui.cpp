// "Submission" > "Check all sites..." in the real main window, on pages from
// 127.0.0.1: the progress dialog, the results in the ledger and in the site
// list, a changed form marked, Cancel keeping what was found, browsing on
// during a check, and the check's own cookies kept apart from the user's.

#include "app/checksitesdialog.h"
#include "submit/ledger/ledger.h"
#include "util/httpserver.h"
#include "util/testmain.h"
#include "util/webutil.h"

#include "mainwindowfixture.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>

namespace {

// Splices title and body into a minimal HTML page as given, without escaping, so callers pass
// ready markup such as the form fields in m_form.
QByteArray page(const QByteArray &title, const QByteArray &body)
{
    return "<html><head><title>" + title + "</title></head><body>" + body + "</body></html>";
}

} // namespace

// The HTTP server and its pages live for the whole run. Each test gets a new main window from the
// fixture, created in init and dropped in cleanup. The server's request log is emptied in init, so
// request counts start at zero in every test.
class TestCheckSitesGui : public QObject
{
    Q_OBJECT

    HttpServer m_server;
    // Passed by address to MainWindowEnv::prepareProfile in initTestCase, so it is kept as a
    // member and lives as long as the test object.
    LoopbackOnlyInterceptor m_interceptor;
    // Recreated in init and reset in cleanup, so no window or ledger carries over from one test to
    // the next.
    std::unique_ptr<MainWindowFixture> m_fixture;
    // Fields served inside the /ready form. The handler reads this member at request time, so
    // changedFormIsMarked can change it between two checks and the second check sees a different
    // form. That test puts the original back at its end.
    QByteArray m_form = "<input name=\"rss_url\"><input name=\"email\">";

    // Absolute address of a path on the local server, as text. These same strings are the site
    // list entries and the keys later looked up in the ledger.
    QString site(const QString &path) const { return m_server.url(path).toString(); }

    // Writes rsssites.dat through the fixture with CRLF line ends and one address per line, ending
    // in a CRLF, then creates the window so it loads that list. Callers check the returned window
    // for null.
    TfrmBrwMain *windowWithSites(const QStringList &sites)
    {
        m_fixture->writeFile(QStringLiteral("rsssites.dat"), ("7\r\n" + sites.join("\r\n") + "\r\n").toUtf8());
        return m_fixture->createWindow();
    }

    // Found by object name. Its rows follow the order given to windowWithSites, so item 0 is the
    // first address passed.
    QListWidget *siteList() const { return m_fixture->window()->findChild<QListWidget *>("SiteListBox"); }

    // Starts the check as the user does, from the menu.
    CheckSitesDialog *startCheck()
    {
        // Triggers the menu action rather than opening the dialog directly, so the menu wiring is
        // covered. The dialog is then asked of the window, so a second startCheck gets whatever
        // dialog the window holds at that time.
        m_fixture->window()->findChild<QAction *>("actCheckSites")->trigger();
        return m_fixture->window()->siteCheckDialog();
    }

private slots:
    // Test mode points QStandardPaths at test folders before anything reads them. The pages cover
    // one outcome each: /plain has no form, /login has a password field, /closed answers 410 and
    // /never never answers.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        MainWindowEnv::prepareProfile(this, &m_interceptor);
        QVERIFY(m_server.start());
        m_server.setPage("/plain", page("About", "<p>We list feeds.</p>"));
        m_server.setPage("/login", page("Members", "<p>Sign in</p><form><input name=\"user\">"
                                                   "<input type=\"password\" name=\"pw\"></form>"));
        HttpResponse gone;
        gone.status = 410;
        gone.body = page("Gone", "<p>Closed</p>");
        m_server.setResponse("/closed", gone);
        HttpResponse never;
        never.neverAnswer = true;
        m_server.setResponse("/never", never);
        // Handles the two paths that need a Set-Cookie header or a form read live from m_form.
        // Returning false leaves every other path unanswered by this handler.
        m_server.setHandler([this](const HttpRequest &request, HttpResponse &response) {
            // Drops the query string, so for example "/ready?x" still matches "/ready".
            const QByteArray path = request.path.split('?').first();
            if (path == "/ready") {
                // The check's own cookie: it must never reach the user's tabs.
                response.headers = {{"Set-Cookie", "checked=1; Path=/"}};
                response.body = page("Add a feed", "<p>Add your feed</p><form>" + m_form + "</form>");
                return true;
            }
            if (path == "/user-cookie") {
                response.headers = {{"Set-Cookie", "user=1; Path=/"}};
                response.body = page("Welcome", "<p>Hello</p>");
                return true;
            }
            return false;
        });
    }

    void init()
    {
        m_fixture = std::make_unique<MainWindowFixture>();
        QVERIFY(m_fixture->isValid());
        // Without this, requests from the previous test would count toward requestsFor in this
        // one.
        m_server.clearRequests();
    }
    void cleanup() { m_fixture.reset(); }

    void checkFillsTheLedgerAndTheSiteList()
    {
        // "(bad)" is appended to the /login entry. The expected results below look the site up by
        // site("/login") alone, so the test requires the suffix to be gone from the ledger key.
        TfrmBrwMain *window = windowWithSites({site("/ready"), site("/login") + "(bad)", site("/closed"), site("/plain")});
        QVERIFY(window);
        // The user's own mark stays; the check is still recorded.
        window->ledger()->markListed(site("/plain"));

        CheckSitesDialog *dialog = startCheck();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        // NonModal is what lets the user keep browsing during a check, as
        // cancelKeepsWhatWasFoundWhileTheUserBrowses does.
        QCOMPARE(dialog->windowModality(), Qt::NonModal);
        QSignalSpy finished(dialog, &CheckSitesDialog::checkFinished);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 120000);
        // false means the run ended by itself. The Cancel test sees true.
        QCOMPARE(finished.first().first().toBool(), false);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->recordedCount(), 4);

        Ledger *ledger = window->ledger();
        // Expected checkState per address: a feed form, a password form, HTTP 410 and no form.
        const QList<QPair<QString, QString>> expected{
            {site("/ready"), "ready"}, {site("/login"), "login"}, {site("/closed"), "gone"}, {site("/plain"), "no-form"}};
        for (const auto &[address, state] : expected) {
            const std::optional<LedgerSite> recorded = ledger->site(address);
            QVERIFY2(recorded, qPrintable(address));
            QCOMPARE(recorded->checkState, state);
            // The overall state follows the check, except for /plain. The user marked it listed
            // beforehand, so it keeps "listed" while its checkState still becomes "no-form".
            QCOMPARE(recorded->state, address == site("/plain") ? QStringLiteral("listed") : state);
        }
        QCOMPARE(ledger->site(site("/closed"))->checkHttpStatus, std::optional<int>(410));
        // This is the first check of /ready, so there is nothing to compare with and checkChanged
        // is empty rather than false.
        QCOMPARE(ledger->site(site("/ready"))->checkChanged, std::optional<bool>());
        // The site list shows the states.
        QTRY_VERIFY(siteList()->item(0)->toolTip().contains("Last check: ready (HTTP 200)"));
        QVERIFY(siteList()->item(2)->toolTip().contains("Last check: gone (HTTP 410)"));
        QVERIFY(!siteList()->item(0)->icon().isNull());
    }

    void changedFormIsMarked()
    {
        TfrmBrwMain *window = windowWithSites({site("/ready")});
        QVERIFY(window);
        CheckSitesDialog *dialog = startCheck();
        // This first run sets the baseline form that the second run compares against.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isRunning(), 120000);
        QVERIFY(!siteList()->item(0)->toolTip().contains("changed"));

        // Adds a select to the /ready form, so the next check sees a different set of fields.
        m_form += "<select name=\"category\"><option>News</option></select>";
        dialog = startCheck();
        QSignalSpy recorded(dialog, &CheckSitesDialog::siteRecorded);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isRunning(), 120000);
        QCOMPARE(recorded.size(), 1);
        // The signal carries a SiteCheckResult in a QVariant. Its changed flag is now true because
        // the form differs from the first run.
        QCOMPARE(recorded.first().first().value<SiteCheckResult>().changed, std::optional<bool>(true));
        QCOMPARE(window->ledger()->site(site("/ready"))->checkChanged, std::optional<bool>(true));
        QTRY_VERIFY(siteList()->item(0)->toolTip().contains("the form changed"));
        // m_form is shared with later tests in the same run, so the original fields are restored
        // here.
        m_form = "<input name=\"rss_url\"><input name=\"email\">";
    }

    void cancelKeepsWhatWasFoundWhileTheUserBrowses()
    {
        TfrmBrwMain *window = windowWithSites({site("/ready"), site("/never"), site("/plain")});
        QVERIFY(window);
        // The page that never answers holds the check until Cancel.
        window->setSiteCheckTimeoutMs(600000);
        // The user's cookie, set in a tab before the check.
        window->OpenUrl(site("/user-cookie"));
        QTRY_COMPARE_WITH_TIMEOUT(m_server.requestsFor("/user-cookie").size(), 1, 30000);

        CheckSitesDialog *dialog = startCheck();
        // Two of the three sites are recorded while /never keeps the run open. By then the counter
        // label already reads site 3 of 3.
        QTRY_COMPARE_WITH_TIMEOUT(dialog->recordedCount(), 2, 120000);
        QVERIFY(dialog->isRunning()); // the page that never answers holds it
        QCOMPARE(dialog->findChild<QLabel *>("lblCounter")->text(), QStringLiteral("Checking site 3 of 3"));

        // Browsing goes on meanwhile, on the user's own cookies.
        window->OpenUrl(site("/plain?browsing"));
        // At least two /plain requests: one from the check and one from the tab's "?browsing"
        // load. This relies on requestsFor matching the path without its query.
        QTRY_VERIFY_WITH_TIMEOUT(m_server.requestsFor("/plain").size() >= 2, 30000);
        // The tab sends the user's cookie and none of the check's; the
        // check's own requests never carry the user's.
        for (const HttpRequest &request : m_server.requests()) {
            // The check's requests have exact paths with no query, so "/plain?browsing" falls only
            // into the first branch below.
            const QByteArray cookies = request.headers.value("cookie");
            if (request.path.endsWith("?browsing")) {
                QVERIFY2(cookies.contains("user=1"), cookies.constData());
                QVERIFY2(!cookies.contains("checked=1"), cookies.constData());
            } else if (request.path == "/ready" || request.path == "/never" || request.path == "/plain") {
                QVERIFY2(!cookies.contains("user=1"), cookies.constData());
            }
        }

        QSignalSpy finished(dialog, &CheckSitesDialog::checkFinished);
        dialog->findChild<QPushButton *>("btnCancel")->click();
        // No QTRY here: the click is synchronous and checkFinished must already have been emitted
        // when it returns.
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toBool(), true);
        QVERIFY(!dialog->isRunning());
        QVERIFY(!dialog->isVisible());
        Ledger *ledger = window->ledger();
        QCOMPARE(ledger->site(site("/ready"))->checkState, QStringLiteral("ready"));
        QCOMPARE(ledger->site(site("/plain"))->checkState, QStringLiteral("no-form"));
        // /never was never recorded, so its checkState is empty and its state stays "new".
        QCOMPARE(ledger->site(site("/never"))->checkState, QString());
        QCOMPARE(ledger->site(site("/never"))->state, QStringLiteral("new"));
        // Item 2 is /plain, the third address in this test's list.
        QTRY_VERIFY(siteList()->item(2)->toolTip().contains("Last check: no-form"));
    }
};

VAREMBRA_TEST_MAIN(TestCheckSitesGui)
#include "tst_checksitesgui.moc"
