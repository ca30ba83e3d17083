// The fill bar in the real main window: what the automatic fill and Fill
// Forms did, shown above the page (never a message box), with the written
// fields outlined until edited or the bar closes; "Undo fill"; the captcha
// hand-off (focus, and the question before Submit form sends an empty
// captcha). Pages come from 127.0.0.1.

#include "app/mainwindow.h"
#include "browser/webprofile.h"
#include "browser/zktabsheet.h"
#include "core/apppaths.h"
#include "core/runningflag.h"
#include "submit/fillmarks.h"
#include "submit/setupunit.h"
#include "ui/fillbar.h"
#include "util/httpserver.h"
#include "util/recordingmessages.h"
#include "util/testmain.h"
#include "util/webutil.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrlQuery>

#include <memory>

namespace {

// Written into rssetup.ini by init. The tests compare filled field values with it.
const QString kFeedUrl = QStringLiteral("http://feeds.example/news.xml");

// Traps hidden two ways beside visible fields of the same names.
const QByteArray kTrapForm =
    "<html><body><p>Add your feed to the directory</p><form action=\"/add\" method=\"post\">"
    "<div style=\"display:none\"><input name=\"rss_url\"></div>"
    "<input name=\"rss_url\" value=\"old\"><input name=\"email\" style=\"opacity:0\"><input name=\"email\">"
    "<input type=\"checkbox\" name=\"agree\"><input type=\"radio\" name=\"plan\" value=\"a\" checked>"
    "<input type=\"radio\" name=\"plan\" value=\"b\"><input type=\"submit\" value=\"Add\"></form></body></html>";

// An image and a field named captcha_code. The submit button has a name, so the posted body shows
// the button was sent.
const QByteArray kCaptchaForm =
    "<html><body><p>Add your feed to the directory</p><form action=\"/add\" method=\"post\">"
    "<input name=\"rss_url\"><p><img src=\"/captcha.php\" alt=\"\"> Type the letters: "
    "<input name=\"captcha_code\"></p><input type=\"submit\" name=\"send\" value=\"Add\"></form></body></html>";

// An off-screen username field comes before the visible one. The login test expects the post to
// carry both, the hidden one empty.
const QByteArray kLoginForm =
    "<html><body><p>Members sign in here</p><form action=\"/login\" method=\"post\">"
    "<input name=\"username\" style=\"position:absolute;left:-5000px\"><input name=\"username\">"
    "<input type=\"password\" name=\"pass\"><input type=\"submit\" value=\"Sign in\"></form></body></html>";

// Only the labels say what each field holds. The name rules also put the feed address into
// reciprocal_url; label matching fills only feed.
const QByteArray kSmartForm =
    "<html><body><p>Add your feed to the directory</p><form action=\"/add\" method=\"post\">"
    "<label for=\"f\">RSS feed URL</label> <input id=\"f\" name=\"feed\"><br>"
    "<label for=\"r\">Reciprocal link URL</label> <input id=\"r\" name=\"reciprocal_url\"><br>"
    "<input type=\"submit\" value=\"Add\"></form></body></html>";

// The form has only a search field, so Fill Forms has nothing to fill.
const QByteArray kNoFields = "<html><body><p>Read our directory</p><form><input type=\"search\" name=\"q\">"
                             "</form></body></html>";

// Overwrites the file. If it cannot be opened, QVERIFY fails the current test.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

} // namespace

// Each test builds a new main window in init, with the working folder and the program folder set
// to a temporary folder. That folder holds its own ini files and site list. Message boxes go to
// RecordingMessages, so tests read the questions asked and script the answers.
class TestFillBar : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_oldCwd;
    HttpServer m_server;
    // Created before the window. It collects every message and question, and hands out the answers
    // queued in answers.
    std::unique_ptr<RecordingMessages> m_messages;
    std::unique_ptr<TfrmBrwMain> m_window;
    std::unique_ptr<TSetupForm> m_setup;

    // Null when there is no tab or the tab has no browser view.
    QWebEnginePage *page() const
    {
        TzkWebTabSheet *tab = m_window->currentTab();
        return tab && tab->WebBrowser() ? tab->WebBrowser()->page() : nullptr;
    }
    QString js(const QString &script)
    {
        // Runs the script and waits for its result as text. With no page it returns "<no tab>", so
        // a comparison fails with a readable value. Calls made only for their effect end with 'x'
        // and ignore the result.
        QWebEnginePage *p = page();
        return p ? webutil::evaluateJavaScriptSync(*p, script).toString() : QStringLiteral("<no tab>");
    }
    // How many fields the app has outlined (asked in its own world).
    int outlined()
    {
        QWebEnginePage *p = page();
        // -1 for no page, so it is never taken for a real count of 0.
        if (!p)
            return -1;
        return webutil::evaluateJavaScriptSync(*p, fillmarks::scriptCall(QStringLiteral("count"), "{}"),
                                               QWebEngineScript::ApplicationWorld)
            .toInt();
    }
    FillBar *bar() const
    {
        TzkWebTabSheet *tab = m_window->currentTab();
        return tab ? tab->fillBar() : nullptr;
    }
    // Checks visibility within the current tab. False when there is no tab or no bar.
    bool barShown() const { return bar() && bar()->isVisibleTo(m_window->currentTab()); }
    // Rows follow rsssites.dat from init: 0 traps, 1 captcha, 2 no fields, 3 login, 4 smart. The
    // tests then expect the page to load and the automatic fill to run.
    void chooseSite(int row) { m_window->findChild<QListWidget *>("SiteListBox")->setCurrentRow(row); }
    void trigger(const char *name) { m_window->findChild<QAction *>(name)->trigger(); }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        QVERIFY(m_server.start());
        // An off-the-record profile keeps cookies and cache in memory only, so nothing the pages
        // set is stored on disk.
        webprofile::setProfileForTesting(webprofile::createOffTheRecordProfile(this));
        m_server.setPage("/traps", kTrapForm);
        m_server.setPage("/captcha", kCaptchaForm);
        m_server.setPage("/nofields", kNoFields);
        m_server.setPage("/login-page", kLoginForm);
        m_server.setPage("/smart", kSmartForm);
        m_server.setPage("/other", "<html><body><p>Another page</p></body></html>");
        // Any POST gets a thank-you page, so posts to /add and /login both end on a page the tests
        // can read. Other methods are left unanswered by this handler.
        m_server.setHandler([](const HttpRequest &request, HttpResponse &response) {
            if (request.method != "POST")
                return false;
            response.body = "<html><body>Received, thank you</body></html>";
            return true;
        });
    }

    void init()
    {
        m_oldCwd = QDir::currentPath();
        // Paired with the saved m_oldCwd, which cleanup puts back.
        QDir::setCurrent(m_dir.path());
        apppaths::setProgramDirectory(m_dir.path());
        writeFile(m_dir.filePath("vuduradeze.ini"), "[Internet Config]\r\nOption=0\r\n");
        writeFile(m_dir.filePath("rssetup.ini"),
                  "[RSS]\r\nCategory=News\r\nURL=" + kFeedUrl.toUtf8() + "\r\nEMail=me@example.org\r\n");
        // The five addresses, in the row order chooseSite uses.
        writeFile(m_dir.filePath("rsssites.dat"),
                  "1\r\n" + m_server.url("/traps").toEncoded() + "\r\n" + m_server.url("/captcha").toEncoded()
                      + "\r\n" + m_server.url("/nofields").toEncoded() + "\r\n"
                      + m_server.url("/login-page").toEncoded() + "\r\n" + m_server.url("/smart").toEncoded()
                      + "\r\n");
        m_server.clearRequests();
        setRunningFlag(true);
        m_messages = std::make_unique<RecordingMessages>();
        m_window = std::make_unique<TfrmBrwMain>();
        m_setup = std::make_unique<TSetupForm>(
            apppaths::settingsFile("rssetup.ini"), [this](const FeedInfo &info) { m_window->feedInfo() = info; });
        m_window->setSetupForm(m_setup.get());
        m_window->LoadStartupSettings();
        m_window->show();
    }

    void cleanup()
    {
        // The window is closed and destroyed before the setup form it was given and before the
        // message recorder.
        m_window->closeQuietly();
        m_window.reset();
        m_setup.reset();
        m_messages.reset();
        QDir::setCurrent(m_oldCwd);
        // Clears the program folder set in init.
        apppaths::setProgramDirectory({});
    }

    void barSaysWhatTheFillDidAndTrapsAreLeftAlone()
    {
        chooseSite(0);
        QTRY_VERIFY_WITH_TIMEOUT(barShown(), 20000);
        // (What the smart matcher would do differently follows.)
        QVERIFY2(bar()->summaryText().startsWith(QLatin1String(
                     "Filled 2 fields, ticked 2 boxes; left 2 hidden fields alone.")),
                 qPrintable(bar()->summaryText()));
        // The hidden rss_url comes first in document order and stays empty. The visible one's
        // "old" value is replaced.
        QCOMPARE(js("Array.from(document.getElementsByName('rss_url')).map(e => e.value).join('|')"),
                 "|" + kFeedUrl);
        QCOMPARE(js("Array.from(document.getElementsByName('email')).map(e => e.value).join('|')"),
                 QString("|me@example.org"));
        QCOMPARE(js("document.forms[0].agree.checked + ' ' + document.forms[0].plan.value"), QString("true b"));
        // Details are shown in the bar itself.
        QVERIFY(!bar()->detailsShown());
        bar()->findChild<QToolButton *>("FillBarDetails")->click();
        QVERIFY(bar()->detailsShown());
        const QString details = bar()->detailsText();
        QVERIFY2(details.contains(QStringLiteral("rss_url: \"%1\", because of the keyword \"URL\" in its name")
                                      .arg(kFeedUrl)),
                 qPrintable(details));
        QVERIFY(details.contains(QLatin1String("email: \"me@example.org\", because of the keyword \"mail\" in its name")));
        QVERIFY(details.contains(QLatin1String("Left alone because they cannot be seen on the page:\n  rss_url\n  email")));
        QVERIFY(m_messages->all.isEmpty());

        // The written fields are outlined until the bar closes.
        QTRY_COMPARE(outlined(), 2);
        QCOMPARE(js("getComputedStyle(document.getElementsByName('email')[1]).outlineStyle"), QString("solid"));
        bar()->findChild<QToolButton *>("FillBarClose")->click();
        QVERIFY(!barShown());
        QTRY_COMPARE(outlined(), 0);
        // The outline was all the app added: the field has no style again.
        QTRY_COMPARE(js("String(document.getElementsByName('email')[1].getAttribute('style'))"), QString("null"));
        QCOMPARE(js("getComputedStyle(document.getElementsByName('email')[1]).outlineStyle"), QString("none"));
    }

    void outlineGoesWhenTheUserEditsTheField()
    {
        chooseSite(0);
        QTRY_VERIFY_WITH_TIMEOUT(barShown(), 20000);
        QTRY_COMPARE(outlined(), 2);
        // Our own writes fire input events too; only the user's edit counts.
        js("var f = document.getElementsByName('email')[1]; f.dispatchEvent(new Event('input', {bubbles: true})); 'x'");
        // A synthetic input event leaves the count at 2.
        QCOMPARE(outlined(), 2);
        js("document.getElementsByName('rss_url')[1].focus(); 'x'");
        QTRY_COMPARE(js("document.activeElement.name"), QString("rss_url"));
        QWidget *view = m_window->currentTab()->WebBrowser();
        // Keys go to the view's focus proxy when it has one, since that widget receives the
        // keyboard input.
        QWidget *target = view->focusProxy() ? view->focusProxy() : view;
        QTest::keyClick(target, Qt::Key_End);
        QTest::keyClicks(target, QStringLiteral("x"));
        // Typing into rss_url drops its outline, leaving only email outlined.
        QTRY_COMPARE_WITH_TIMEOUT(outlined(), 1, 20000);
        QCOMPARE(js("document.getElementsByName('rss_url')[1].value"), kFeedUrl + "x");
        // (Its focus ring stays: only the app's inline outline went.)
        QCOMPARE(js("String(document.getElementsByName('rss_url')[1].getAttribute('style'))"), QString("null"));
        QCOMPARE(js("getComputedStyle(document.getElementsByName('email')[1]).outlineStyle"), QString("solid"));
        QVERIFY(barShown());
    }

    void undoFillPutsBackWhatTheFillChanged()
    {
        chooseSite(0);
        QTRY_VERIFY_WITH_TIMEOUT(barShown(), 20000);
        QTRY_COMPARE(outlined(), 2);
        trigger("mnuUndoFill");
        // Undo restores the values from before the fill: "old", an empty email, an unticked box
        // and plan back to a.
        QTRY_COMPARE(js("Array.from(document.getElementsByName('rss_url')).map(e => e.value).join('|')"),
                     QString("|old"));
        QCOMPARE(js("Array.from(document.getElementsByName('email')).map(e => e.value).join('|')"), QString("|"));
        QCOMPARE(js("document.forms[0].agree.checked + ' ' + document.forms[0].plan.value"), QString("false a"));
        QVERIFY(!barShown());
        QTRY_COMPARE(outlined(), 0);
        // Nothing more to undo: a second Undo fill changes nothing.
        js("document.forms[0].rss_url[1].value = 'typed'; 'x'");
        // The second Undo has nothing recorded to restore. Fill Forms then fills again and writes
        // the feed address over "typed".
        trigger("mnuUndoFill");
        trigger("mnuFillForms");
        QTRY_VERIFY(barShown());
        QCOMPARE(js("document.forms[0].rss_url[1].value"), kFeedUrl);
        QVERIFY(m_messages->all.isEmpty());
    }

    void newPageEndsTheFill()
    {
        chooseSite(0);
        QTRY_VERIFY_WITH_TIMEOUT(barShown(), 20000);
        m_window->currentTab()->Navigate(m_server.url("/other").toString());
        // Loading another page in the tab hides the bar.
        QTRY_VERIFY_WITH_TIMEOUT(!barShown(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(js("document.body.innerText"), QString("Another page"), 20000);
        // Undo fill has nothing to put back on the new page.
        trigger("mnuUndoFill");
        QVERIFY(m_messages->all.isEmpty());
    }

    void fillFormsAlwaysReports()
    {
        chooseSite(2);
        // Waits for the page and its one form to finish loading, because choosing the row starts
        // that load.
        QTRY_COMPARE_WITH_TIMEOUT(js("document.readyState + document.forms.length"), QString("complete1"), 20000);
        trigger("mnuFillForms");
        QTRY_VERIFY_WITH_TIMEOUT(barShown(), 20000);
        // Even with nothing filled the bar shows, with no message box.
        QCOMPARE(bar()->summaryText(), QString("Filled no fields."));
        QVERIFY(!bar()->smartOffered());
        QVERIFY(m_messages->all.isEmpty());
    }

    void loginShowsTheBarWithoutThePassword()
    {
        chooseSite(3);
        QTRY_COMPARE_WITH_TIMEOUT(js("document.readyState + document.forms.length"), QString("complete1"), 20000);
        m_window->findChild<QWidget *>("pcFavorite")->findChild<QLineEdit *>("Edit1")->setText("alice");
        m_window->findChild<QWidget *>("pcFavorite")->findChild<QLineEdit *>("Edit2")->setText("Sesame-7781");
        // The name and password are typed into the window's two edits before Button1 is clicked.
        // The test then expects one POST to /login.
        m_window->findChild<QPushButton *>("Button1")->click();
        QTRY_COMPARE_WITH_TIMEOUT(m_server.requestsFor("/login").size(), 1, 20000);
        const QUrlQuery form(QString::fromUtf8(m_server.requestsFor("/login").first().body));
        // The off-screen username stays empty; only the visible one gets "alice".
        QCOMPARE(form.allQueryItemValues("username"), QStringList({"", "alice"}));
        // The login's bar stays on the answer page, without the password.
        QTRY_COMPARE_WITH_TIMEOUT(js("document.body.innerText"), QString("Received, thank you"), 20000);
        QTRY_VERIFY(barShown());
        // The username and password make 2 fields; the off-screen username is the 1 hidden field.
        QCOMPARE(bar()->summaryText(), QString("Filled 2 fields; left 1 hidden field alone."));
        QVERIFY(bar()->detailsText().contains(QLatin1String("pass: (password), because of a password field")));
        // The typed password never appears in the details.
        QVERIFY(!bar()->detailsText().contains(QLatin1String("Sesame")));
        // The next page ends it.
        m_window->currentTab()->Navigate(m_server.url("/other").toString());
        QTRY_VERIFY_WITH_TIMEOUT(!barShown(), 20000);
    }

    void useSmartFillingFillsThePageAgainByItsLabels()
    {
        chooseSite(4);
        QTRY_VERIFY_WITH_TIMEOUT(barShown(), 20000);
        // The name-keyword rules put the feed address into the reciprocal
        // link field too; the smart matcher would not.
        QCOMPARE(js("document.forms[0].reciprocal_url.value"), kFeedUrl);
        QVERIFY2(bar()->smartOffered(), qPrintable(bar()->summaryText()));
        QVERIFY(bar()->summaryText().contains(QLatin1String("Smart filling would fill")));
        bar()->findChild<QToolButton *>("FillBarSmart")->click();
        // The smart fill empties reciprocal_url and puts the feed address into feed.
        QTRY_COMPARE_WITH_TIMEOUT(js("document.forms[0].reciprocal_url.value"), QString(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(js("document.forms[0].feed.value"), kFeedUrl, 20000);
        QVERIFY(m_window->feedInfo().SmartFill);
        // The choice is saved to rssetup.ini as well as to the window's feed info.
        QVERIFY(readFeedInfo(m_dir.filePath("rssetup.ini")).SmartFill);
        // With the smart matcher chosen there is nothing to offer.
        QTRY_VERIFY(barShown());
        QVERIFY(!bar()->smartOffered());
        QVERIFY(m_messages->all.isEmpty());
    }

    void captchaFieldGetsTheFocusAndSubmitAsks()
    {
        chooseSite(1);
        QTRY_VERIFY_WITH_TIMEOUT(barShown(), 20000);
        QCOMPARE(bar()->summaryText(), QString("Filled 1 field. This page has a captcha: type it in yourself."));
        QTRY_COMPARE(js("document.activeElement && document.activeElement.name"), QString("captcha_code"));
        QVERIFY(bar()->detailsText().contains(QLatin1String("Captcha: type it into captcha_code.")));

        // No keeps the page as it is; Yes sends it.
        m_messages->answers = {false, true};
        // The first answer, No, leaves the page as it is.
        trigger("mnuSubmitForm");
        QTRY_COMPARE(m_messages->questions, QStringList({"The captcha field is empty. Submit anyway?"}));
        // Still on the form, with its fields kept.
        QCOMPARE(js("document.forms.length && document.forms[0].rss_url.value"), kFeedUrl);
        trigger("mnuSubmitForm");
        QTRY_COMPARE_WITH_TIMEOUT(m_server.requestsFor("/add").size(), 1, 20000);
        // Yes on the second asking, so two questions in all.
        QCOMPARE(m_messages->questions.size(), 2);
        const QUrlQuery form(QString::fromUtf8(m_server.requestsFor("/add").first().body));
        // The named button's value is posted along with the empty captcha.
        QCOMPARE(form.queryItemValue("send"), QString("Add"));
        QCOMPARE(form.queryItemValue("captcha_code"), QString());
    }

    void typedCaptchaIsSentWithoutAQuestion()
    {
        chooseSite(1);
        QTRY_VERIFY_WITH_TIMEOUT(barShown(), 20000);
        // With the captcha filled in, Submit form sends the form without asking.
        js("document.forms[0].captcha_code.value = 'x7k2'; 'x'");
        trigger("mnuSubmitForm");
        QTRY_COMPARE_WITH_TIMEOUT(m_server.requestsFor("/add").size(), 1, 20000);
        QVERIFY(m_messages->questions.isEmpty());
        const QUrlQuery form(QString::fromUtf8(m_server.requestsFor("/add").first().body));
        QCOMPARE(form.queryItemValue("captcha_code"), QString("x7k2"));
    }
};

VAREMBRA_TEST_MAIN(TestFillBar)
#include "tst_fillbar.moc"
