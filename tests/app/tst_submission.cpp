// The road of one submission in the real main window: a site chosen in the
// side panel opens and is filled without any command; "Login", "Submit form"
// and "Fill Forms" act on the current tab's page. Pages come from 127.0.0.1.

#include "core/apppaths.h"
#include "app/mainwindow.h"
#include "core/runningflag.h"
#include "browser/webprofile.h"
#include "browser/zktabsheet.h"
#include "submit/setupunit.h"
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
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <memory>

namespace {

// Comes from rssetup.ini, written in init; every fill is expected to put it in rss_url.
const QString kFeedUrl = QStringLiteral("http://feeds.example/news.xml");

// Has two forms. The first posts to /add with an "Add feed" submit, and the second is a GET search
// with a "Go back" submit. The tests expect filling and submitting to touch only the first.
const QByteArray kFeedForm = "<html><body><p>Add your feed to the directory</p>"
                             "<form action=\"/add\" method=\"post\">"
                             "<input name=\"rss_url\"><input name=\"email\"><input name=\"title\">"
                             "<input type=\"submit\" name=\"add\" value=\"Add feed\"></form>"
                             "<form action=\"/search\" method=\"get\"><input name=\"q\">"
                             "<input type=\"submit\" name=\"back\" value=\"Go back\"></form>"
                             "</body></html>";

// A single form posting a username and a password field, with a named "Sign in" submit.
const QByteArray kLoginForm = "<html><body><p>Members sign in here</p>"
                              "<form action=\"/login\" method=\"post\">"
                              "<input name=\"username\"><input type=\"password\" name=\"pass\">"
                              "<input type=\"submit\" name=\"signin\" value=\"Sign in\"></form></body></html>";

// Has a <button> but no input of type submit; Submit form is expected to report that it found no
// button.
const QByteArray kButtonOnly = "<html><body><p>Write to us</p><form action=\"/add\" method=\"post\">"
                               "<input name=\"rss_url\"><button>Send</button></form></body></html>";

// Replaces '+' with a space before QUrlQuery reads the body, since QUrlQuery does not decode '+'.
// A literal '+' arrives as %2B, so it survives. Example: pa+ss%26word%3D becomes pa ss%26word%3D,
// which FullyDecoded turns into "pa ss&word=".
QUrlQuery formOf(const HttpRequest &request)
{
    return QUrlQuery(QString::fromUtf8(request.body).replace(QLatin1Char('+'), QLatin1Char(' ')));
}

// Overwrites path with data; a failure to open is recorded as a test failure.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

} // namespace

// Drives a real TfrmBrwMain against two local servers. init rebuilds the window, its setup form
// and a message recorder for every test, and cleanup tears them down again.
class TestSubmission : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_oldCwd;
    HttpServer m_server;
    // Serves the same form on another port, so the frameset's second frame has a different origin.
    HttpServer m_other;
    // Records the messages the program shows; tests read its informed, errors and all lists.
    std::unique_ptr<RecordingMessages> m_messages;
    std::unique_ptr<TfrmBrwMain> m_window;
    std::unique_ptr<TSetupForm> m_setup;

    // The login texts are the line edits named Edit1 and Edit2 inside the widget "pcFavorite".
    QLineEdit *sideEdit(const char *name)
    {
        return m_window->findChild<QWidget *>("pcFavorite")->findChild<QLineEdit *>(name);
    }
    // Runs script in the current tab and returns the result as a string. With no tab or browser it
    // returns "<no tab>", which matches no expected value, so QTRY_ checks keep waiting.
    QString js(const QString &script)
    {
        TzkWebTabSheet *tab = m_window->currentTab();
        if (!tab || !tab->WebBrowser())
            return QStringLiteral("<no tab>");
        return webutil::evaluateJavaScriptSync(*tab->WebBrowser()->page(), script).toString();
    }
    // Opens the site list's entry `row` as the user does, by selecting it.
    void chooseSite(int row)
    {
        // Row numbers follow rsssites.dat: 0 is the feed form, 1 the login page, 2 the button-only
        // page, 3 the frameset.
        m_window->findChild<QListWidget *>("SiteListBox")->setCurrentRow(row);
    }

private slots:
    void initTestCase()
    {
        // Standard paths point at test locations, not the user's.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        QVERIFY(m_server.start());
        QVERIFY(m_other.start());
        // An off-the-record profile keeps no cookies or cache on disk between tests.
        webprofile::setProfileForTesting(webprofile::createOffTheRecordProfile(this));
        m_server.setPage("/feed", kFeedForm);
        m_server.setPage("/login-page", kLoginForm);
        m_server.setPage("/button", kButtonOnly);
        m_server.setPage("/done", "<html><body>Thank you</body></html>");
        // Any POST, and any GET under /search, gets a thank-you page; for other requests the
        // handler returns false.
        m_server.setHandler([](const HttpRequest &request, HttpResponse &response) {
            if (request.method != "POST" && !request.path.startsWith("/search"))
                return false;
            response.body = "<html><body>Received, thank you</body></html>";
            return true;
        });
        m_other.setPage("/feed", kFeedForm);
        // The first frame is same-origin, and the second is the form on m_other's port.
        m_server.setPage("/frames", "<html><frameset cols=\"50%,50%\"><frame src=\"/feed\"><frame src=\""
                                        + m_other.url("/feed").toEncoded() + "\"></frameset></html>");
    }

    void init()
    {
        // Each test works in m_dir, which is also set as the program directory, so the ini files
        // written below are the ones the window loads.
        m_oldCwd = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        apppaths::setProgramDirectory(m_dir.path());
        // No home pages: tests never leave 127.0.0.1.
        writeFile(m_dir.filePath("vuduradeze.ini"), "[Internet Config]\r\nOption=0\r\n");
        writeFile(m_dir.filePath("rssetup.ini"),
                  "[RSS]\r\nCategory=News\r\nURL=" + kFeedUrl.toUtf8() + "\r\nEMail=me@example.org\r\n");
        // Lists the four pages in the order chooseSite relies on.
        writeFile(m_dir.filePath("rsssites.dat"),
                  "1\r\n" + m_server.url("/feed").toEncoded() + "\r\n" + m_server.url("/login-page").toEncoded()
                      + "\r\n" + m_server.url("/button").toEncoded() + "\r\n" + m_server.url("/frames").toEncoded()
                      + "\r\n");
        // Request lists start empty for each test, so counts such as requestsFor("/add").size() ==
        // 1 belong to this test alone.
        m_server.clearRequests();
        // The previous window's shutdown lowered it.
        setRunningFlag(true);
        m_messages = std::make_unique<RecordingMessages>();
        m_window = std::make_unique<TfrmBrwMain>();
        // Each time the setup form saves, the callback copies its FeedInfo into the window. That
        // is how the dialog's choice reaches later fills.
        m_setup = std::make_unique<TSetupForm>(
            apppaths::settingsFile("rssetup.ini"), [this](const FeedInfo &info) { m_window->feedInfo() = info; });
        m_window->setSetupForm(m_setup.get());
        // Settings are loaded only after the setup form has been attached.
        m_window->LoadStartupSettings();
        m_window->show();
    }

    void cleanup()
    {
        // The window is closed and destroyed first, then the setup form and the recorder, and then
        // the directories are restored.
        m_window->closeQuietly();
        m_window.reset();
        m_setup.reset();
        m_messages.reset();
        QDir::setCurrent(m_oldCwd);
        apppaths::setProgramDirectory({});
    }

    void chosenSiteIsFilledWithoutACommand()
    {
        chooseSite(0);
        // The script yields 0 until a form exists and then the field's value, so this waits up to
        // 20 seconds for the automatic fill.
        QTRY_COMPARE_WITH_TIMEOUT(js("document.forms.length && document.forms[0].rss_url.value"), kFeedUrl, 20000);
        QCOMPARE(js("document.forms[0].email.value"), QString("me@example.org"));
        // With the default matcher the title field stays empty.
        QCOMPARE(js("document.forms[0].title.value"), QString());
        QVERIFY(m_messages->all.isEmpty());
    }

    // Choosing the smart matcher in the RSS feeds dialog changes how the
    // next page is filled: the title field, which no name keyword names,
    // now gets the feed's title.
    void smartChoiceInTheDialogFillsByLabels()
    {
        m_setup->findChild<QRadioButton *>("RadioSmart")->setChecked(true);
        m_setup->findChild<QLineEdit *>("EditTitle")->setText(QStringLiteral("Evening news"));
        m_setup->findChild<QPushButton *>("BitBtn1")->click();
        QVERIFY(m_window->feedInfo().SmartFill);
        chooseSite(0);
        QTRY_COMPARE_WITH_TIMEOUT(js("document.forms.length && document.forms[0].rss_url.value"), kFeedUrl, 20000);
        QTRY_COMPARE(js("document.forms[0].title.value"), QString("Evening news"));
        QCOMPARE(js("document.forms[0].email.value"), QString("me@example.org"));
        // The search form's field must stay untouched.
        QCOMPARE(js("document.forms[1].q.value"), QString());
        QVERIFY(m_messages->all.isEmpty());
    }

    void fillFormsWritesAgainWhatTheUserChanged()
    {
        chooseSite(0);
        QTRY_COMPARE_WITH_TIMEOUT(js("document.forms.length && document.forms[0].rss_url.value"), kFeedUrl, 20000);
        // Overwrites the field as a user would; the trailing 'x' makes the script's value a plain
        // string.
        js("document.forms[0].rss_url.value = 'typed by hand'; 'x'");
        m_window->findChild<QAction *>("mnuFillForms")->trigger();
        // Fill Forms writes the feed URL back over the user's text.
        QTRY_COMPARE(js("document.forms[0].rss_url.value"), kFeedUrl);
        QVERIFY(m_messages->all.isEmpty());
    }

    void loginSubmitsTheSidePanelTexts()
    {
        chooseSite(1);
        // Waits until the page has finished loading and has exactly one form.
        QTRY_COMPARE_WITH_TIMEOUT(js("document.readyState + document.forms.length"), QString("complete1"), 20000);
        sideEdit("Edit1")->setText(QStringLiteral("alice"));
        // The space, '&' and '=' in the password test how the submitted form is encoded.
        sideEdit("Edit2")->setText(QStringLiteral("pa ss&word="));
        m_window->findChild<QPushButton *>("Button1")->click();
        QTRY_COMPARE_WITH_TIMEOUT(m_server.requestsFor("/login").size(), 1, 20000);
        const QUrlQuery form = formOf(m_server.requestsFor("/login").first());
        QCOMPARE(form.queryItemValue("username", QUrl::FullyDecoded), QString("alice"));
        QCOMPARE(form.queryItemValue("pass", QUrl::FullyDecoded), QString("pa ss&word="));
        // The button's name and value are in the body, so the form was sent by clicking "Sign in".
        QCOMPARE(form.queryItemValue("signin", QUrl::FullyDecoded), QString("Sign in"));
        QVERIFY(m_messages->all.isEmpty());
    }

    void submitFormClicksTheLastAcceptableButton()
    {
        chooseSite(0);
        QTRY_COMPARE_WITH_TIMEOUT(js("document.forms.length && document.forms[0].rss_url.value"), kFeedUrl, 20000);
        m_window->findChild<QAction *>("mnuSubmitForm")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(m_server.requestsFor("/add").size(), 1, 20000);
        const QUrlQuery form = formOf(m_server.requestsFor("/add").first());
        QCOMPARE(form.queryItemValue("rss_url", QUrl::FullyDecoded), kFeedUrl);
        QCOMPARE(form.queryItemValue("add", QUrl::FullyDecoded), QString("Add feed"));
        // The search form's "Go back" must not have been used.
        QVERIFY(m_server.requestsFor("/search").isEmpty());
        QVERIFY(m_messages->all.isEmpty());
    }

    void submitFormWithoutAButtonSaysSo()
    {
        chooseSite(2);
        QTRY_COMPARE_WITH_TIMEOUT(js("document.forms.length && document.forms[0].rss_url.value"), kFeedUrl, 20000);
        // ToolButton9 is the Submit command; with no submit input, the only message is the
        // information text.
        m_window->action("ToolButton9")->trigger();
        QTRY_COMPARE(m_messages->informed, QStringList({"Submit button not found."}));
        QVERIFY(m_messages->errors.isEmpty());
        QVERIFY(m_server.requestsFor("/add").isEmpty());
    }

    void submitErrorIsReportedWhileFillErrorsAreDropped()
    {
        chooseSite(3); // a frameset whose second frame is of another origin
        // Waits until both frames exist and the first one's form has been filled.
        QTRY_COMPARE_WITH_TIMEOUT(js("window.frames.length == 2 && window.frames[0].document.forms[0].rss_url.value"),
                                  kFeedUrl, 20000);
        m_window->action("ToolButton7")->trigger();
        m_window->action("ToolButton9")->trigger();
        // Both runs end in the other origin's frame; only Submit's is shown.
        QTRY_COMPARE(m_messages->errors.size(), 1);
        // The error text shown must not be empty.
        QVERIFY(!m_messages->errors.first().isEmpty());
        QVERIFY(m_messages->informed.isEmpty());
        // The first frame's button was clicked before the run ended.
        QTRY_COMPARE_WITH_TIMEOUT(m_server.requestsFor("/add").size(), 1, 20000);
    }

    void commandsWithoutATabDoNothing()
    {
        // No site has been chosen and home pages are turned off, so no tab exists.
        QVERIFY(!m_window->currentTab());
        sideEdit("Edit1")->setText(QStringLiteral("alice"));
        m_window->action("ToolButton7")->trigger();
        m_window->action("ToolButton9")->trigger();
        m_window->findChild<QPushButton *>("Button1")->click();
        // Lets any queued work from the actions run before the checks.
        QCoreApplication::processEvents();
        QVERIFY(!m_window->currentTab());
        QVERIFY(m_messages->all.isEmpty());
        // No command reached the server.
        QVERIFY(m_server.requests().isEmpty());
    }
};

VAREMBRA_TEST_MAIN(TestSubmission)
#include "tst_submission.moc"
