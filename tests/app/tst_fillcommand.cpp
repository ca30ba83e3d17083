// "rss-submitter fill" as a real process of the built program, against pages
// served from 127.0.0.1: exit codes, the JSON it prints, waiting for the
// form's answer, and user texts travelling unchanged.

#include "util/httpserver.h"
#include "util/testmain.h"
#include "util/webutil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <optional>

namespace {

struct Finished
{
    // Stays -1 when the program did not start, was killed after the wait ran out, or ended by a
    // crash rather than a normal exit. Tests compare it with 0, 1, 2 or 3, so -1 fails any of
    // them.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    QElapsedTimer endedAt; // started when the process ended
};

// The indices the tests expect come from this markup, counted in document order from html at 0.
// html, head, title, body, p and form take 0–5, so rss_url is 6, the submit button send is 12 and
// the lang select is 13. The textarea's own text "Mine" and the hidden token "t1" are present
// before any fill.
const QByteArray kFeedPage = "<html><head><title>Add</title></head><body><p>Add your feed</p>"
                             "<form action=\"/add\" method=\"post\">"
                             "<input name=\"rss_url\"><input name=\"email\"><input name=\"category\">"
                             "<textarea name=\"description\">Mine</textarea><input type=\"checkbox\" name=\"agree\">"
                             "<input type=\"hidden\" name=\"token\" value=\"t1\">"
                             "<input type=\"submit\" name=\"send\" value=\"Add feed\">"
                             "<select name=\"lang\"><option>en</option></select></form></body></html>";

// Spam traps hidden each way beside the visible fields of the same names,
// a field sized in percent (laid out as in a window), a required field the
// fill leaves empty.
const QByteArray kTrapPage =
    "<html><head><title>Add</title><style>.trap{position:absolute;left:-9999px}</style></head><body>"
    "<p>Add your feed</p><form action=\"/add\" method=\"post\">"
    "<div style=\"display:none\"><input name=\"rss_url\"></div>"
    "<input name=\"rss_url\" style=\"width:100%\">"
    "<input name=\"email\" class=\"trap\"><input name=\"email\">"
    "<details><summary>More</summary><input name=\"homepage\"></details>"
    "<input name=\"title\" required>"
    "<input type=\"checkbox\" name=\"agree\"><input type=\"checkbox\" name=\"news\" style=\"opacity:0\">"
    "<input type=\"submit\" name=\"send\" value=\"Add feed\"></form></body></html>";

// For this page the tests expect the report's fill.captcha to be true, a submit to end with exit
// code 1 and nothing to be posted. The page has an image next to an empty text field named
// captcha_code.
const QByteArray kCaptchaPage =
    "<html><head><title>Add</title></head><body><p>Add your feed</p><form action=\"/add\" method=\"post\">"
    "<input name=\"rss_url\"><img src=\"/captcha.php\" alt=\"\"><input name=\"captcha_code\">"
    "<input type=\"submit\" name=\"send\" value=\"Add feed\"></form></body></html>";

// Decodes a posted form body. QUrlQuery does not turn '+' into a space, so that replacement is
// done first. A literal plus in a value arrives percent-encoded as %2B, so it survives the replace
// and decodes back to '+'.
QUrlQuery formOf(const HttpRequest &request)
{
    return QUrlQuery(QString::fromUtf8(request.body).replace(QLatin1Char('+'), QLatin1Char(' ')));
}

// Returns the value with percent escapes decoded, or an empty string when the name is absent. With
// a repeated name it gives only the first occurrence, which is why the hidden-login test reads
// allQueryItemValues instead.
QString field(const QUrlQuery &form, const QString &name)
{
    return form.queryItemValue(name, QUrl::FullyDecoded);
}

// The elements of the report's only document, by name.
QHash<QString, QJsonObject> elementsByName(const QJsonObject &report)
{
    // A later element with the same name replaces an earlier one, so on pages with duplicate names
    // the last one wins. When the report has no documents, at(0) yields an empty object and the
    // hash stays empty. Looking up a missing name then gives an empty object whose values read as
    // empty strings or false.
    QHash<QString, QJsonObject> byName;
    for (const QJsonValue &e : report.value("documents").toArray().at(0).toObject().value("elements").toArray())
        byName.insert(e.toObject().value("name").toString(), e.toObject());
    return byName;
}

} // namespace

// Each test starts the built program as a child process, with a temporary folder as its home and
// program folder. The pages it loads are served by an HttpServer running in this process.
class TestFillCommand : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Path of the copy made in initTestCase; every run starts this copy, never the build output
    // itself.
    QString m_program;
    // Pages and responses are registered once in initTestCase; only /trap-login is added later, by
    // its own test. init clears the recorded requests so that requestsFor counts only the current
    // test's traffic.
    HttpServer m_server;

    // `input`, when given, is the process's standard input (closed after it).
    Finished run(const QStringList &arguments, bool withPlatform = true, const std::optional<QByteArray> &input = {})
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Each variable points at its own subfolder of the temporary folder, named by the
        // lowercased variable, for example "xdg_config_home". This keeps the program away from the
        // real user's configuration, data and cache.
        for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            const QString dir = m_dir.filePath(QString::fromLatin1(name).toLower());
            QDir().mkpath(dir);
            env.insert(QString::fromLatin1(name), dir);
            // As a session has it: the runtime folder is the user's alone.
            if (qstrcmp(name, "XDG_RUNTIME_DIR") == 0)
                QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // With no display server named, the program cannot reach one. When withPlatform is false,
        // QT_QPA_PLATFORM is removed as well, so the command has to manage without any platform
        // set; fillPrintsTheFilledDocument relies on that.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        if (withPlatform)
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        else
            env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        process.setProcessEnvironment(env);
        // The working directory is the same temporary folder, so relative paths the program may
        // use stay inside it.
        process.setWorkingDirectory(m_dir.path());
        // "fill" is always put first, so each test passes only the URL and the options.
        process.start(m_program, QStringList{QStringLiteral("fill")} + arguments);
        Finished finished;
        // A failure to start returns exitCode -1 with empty output.
        if (!process.waitForStarted(20000))
            return finished;
        // Given input, even an empty one, is written and the channel closed, so the child sees end
        // of input. Without input the pipe stays open with nothing in it.
        // passwordStdinWithoutInputIsExitTwo passes an empty array, not nothing, to get an
        // immediate end of input.
        if (input) {
            process.write(*input);
            process.closeWriteChannel();
        }
        // The test's server answers from this event loop, so no blocking wait.
        QTRY_VERIFY_WITH_TIMEOUT_NOFAIL(process.state() == QProcess::NotRunning, 90000);
        // Started as soon as the polling loop sees the end, so it trails the real end by at most
        // one poll interval.
        finished.endedAt.start();
        // Still running after the wait: kill and reap it so no child outlives the test; its output
        // is discarded.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
            return finished;
        }
        // A crash counts as -1 rather than whatever code QProcess reports for it.
        finished.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        // Read after the end, so everything the child wrote is already buffered here.
        finished.out = process.readAllStandardOutput();
        finished.err = process.readAllStandardError();
        return finished;
    }

    // When stdout is not a JSON object, the output is logged and an empty object is returned.
    // Every later field lookup then comes back empty and the comparisons fail with the raw text
    // visible in the log.
    static QJsonObject report(const Finished &finished)
    {
        QJsonParseError error;
        const QJsonDocument json = QJsonDocument::fromJson(finished.out, &error);
        if (error.error != QJsonParseError::NoError)
            qWarning("not JSON: %s", finished.out.constData());
        return json.object();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // If the variable is unset, the path becomes "/rss-submitter", and the check below fails,
        // printing that path.
        const QString built = qEnvironmentVariable("VAREMBRA_TEST_BIN_DIR") + QStringLiteral("/rss-submitter");
        QVERIFY2(QFile::exists(built), qPrintable(built));
        // A copy of its own: its folder is the program directory (rssetup.ini).
        m_program = m_dir.filePath(QStringLiteral("rss-submitter-fillcommand-test"));
        QVERIFY(QFile::copy(built, m_program));
        QFile ini(m_dir.filePath("rssetup.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // The values under [RSS] are the stored ones the tests expect in filled fields: URL for
        // feed-address fields, EMail for mail fields and Category "News". The lines end in CRLF.
        ini.write("[RSS]\r\nCategory=News\r\nURL=http://stored.example/feed.xml\r\nEMail=stored@example.org\r\n");
        ini.close();

        // Must start before any page URL is built, since url() gives addresses on the server's
        // port.
        QVERIFY(m_server.start());
        m_server.setPage("/feed", kFeedPage);
        // A form with no action whose only button is a button element; the tests expect "Submit
        // button not found." and no click, while homepage still gets the stored URL.
        m_server.setPage("/nobutton", "<html><body><p>Write to us</p><form><input name=\"homepage\">"
                                      "<button>Send</button></form></body></html>");
        m_server.setPage("/login", "<html><body><p>Members only</p><form action=\"/signin\" method=\"post\">"
                                   "<input name=\"username\"><input type=\"password\" name=\"pw\">"
                                   "<input type=\"submit\" value=\"Sign in\"></form></body></html>");
        // Two frames, the second holding the feed page; the tests expect two documents with frame
        // paths [0] and [1] and the click in [1].
        m_server.setPage("/frames", "<html><frameset cols=\"40%,60%\"><frame src=\"/side\"><frame src=\"/feed\">"
                                    "</frameset></html>");
        m_server.setPage("/side", "<html><body>Directory menu</body></html>");
        m_server.setPage("/traps", kTrapPage);
        m_server.setPage("/captcha", kCaptchaPage);
        // Used by pageThatNeverAnswersTimesOut, which expects the run to end through its own
        // --timeout of 2 s.
        HttpResponse never;
        never.neverAnswer = true;
        m_server.setResponse("/never", never);
        // The answer to /add comes 1500 ms after the request. submitWaitsForTheFormsAnswer
        // requires at least 1400 ms between the request and the end, leaving 100 ms of slack for
        // timer differences.
        HttpResponse slowAnswer;
        slowAnswer.delayMs = 1500;
        slowAnswer.body = "<html><body>Thank you</body></html>";
        m_server.setResponse("/add", slowAnswer);
        m_server.setPage("/signin", "<html><body>Welcome</body></html>");
        // Field names no name-keyword rule maps directly, such as feedUrl, feed_title and summary,
        // plus traps for keyword matching: curl_proxy contains "url" and the certificates box is a
        // checkbox. The option "Science &amp; Nature" reaches the page as "Science & Nature".
        m_server.setPage("/smart", "<html><body><p>Suggest a feed</p><form action=\"/add\" method=\"post\">"
                                   "<input name=\"feedUrl\"><input name=\"homepage\"><input name=\"feed_title\">"
                                   "<textarea name=\"summary\"></textarea><input name=\"tags\">"
                                   "<input name=\"owner\"><input name=\"contact_email\"><input name=\"curl_proxy\">"
                                   "<input type=\"checkbox\" name=\"allow_invalid_certificates\">"
                                   "<input type=\"checkbox\" name=\"agree_terms\">"
                                   "<select name=\"category\"><option value=\"\">Pick one</option>"
                                   "<option value=\"7\">Science &amp; Nature</option><option value=\"8\">News</option>"
                                   "</select></form></body></html>");
    }
    // Recorded requests only, not pages; registrations persist across tests.
    void init() { m_server.clearRequests(); }

    // Each row must be rejected before any page is loaded: exit code 2, nothing on stdout, usage
    // on stderr and no request to the server. The URLs point at port 80, not the test server, but
    // the server is still checked to be untouched.
    void badArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no URL") << QStringList();
        QTest::newRow("unknown mode") << QStringList{"http://127.0.0.1/", "--mode", "Submit"};
        QTest::newRow("unknown option") << QStringList{"http://127.0.0.1/", "--name", "x"};
        QTest::newRow("missing value") << QStringList{"http://127.0.0.1/", "--user"};
        // 0 is rejected while "2" is accepted in the timeout test, so only a positive number of
        // seconds passes.
        QTest::newRow("zero timeout") << QStringList{"http://127.0.0.1/", "--timeout", "0"};
        QTest::newRow("timeout not a number") << QStringList{"http://127.0.0.1/", "--timeout", "soon"};
        QTest::newRow("two URLs") << QStringList{"http://127.0.0.1/a", "http://127.0.0.1/b"};
        QTest::newRow("two passwords") << QStringList{"http://127.0.0.1/", "--password", "x", "--password-stdin"};
        // A flag that takes no value must refuse the "=value" form too, while value options accept
        // it (see optionsWithEqualsAndAfterDoubleDash).
        QTest::newRow("flag with a value") << QStringList{"http://127.0.0.1/", "--password-stdin=x"};
        QTest::newRow("smart with a value") << QStringList{"http://127.0.0.1/", "--smart=yes"};
        QTest::newRow("owner without value") << QStringList{"http://127.0.0.1/", "--owner"};
    }
    void badArguments()
    {
        QFETCH(QStringList, arguments);
        const Finished finished = run(arguments);
        QCOMPARE(finished.exitCode, 2);
        QVERIFY(finished.out.isEmpty());
        QVERIFY(finished.err.contains("Usage: rss-submitter fill URL"));
        // Empty because init cleared the log and the program made no request.
        QVERIFY(m_server.requests().isEmpty());
    }

    void refusedConnectionIsExitThree()
    {
        // Binds a free local port, notes its number and closes it, so connecting to it should be
        // refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        const Finished finished = run({QStringLiteral("http://127.0.0.1:%1/").arg(port)});
        // Exit code 3 is shared by a refused connection and a timeout (see the next test); neither
        // prints a report.
        QCOMPARE(finished.exitCode, 3);
        QVERIFY(finished.out.isEmpty());
        QVERIFY(finished.err.contains("could not be loaded"));
    }

    void pageThatNeverAnswersTimesOut()
    {
        const Finished finished = run({m_server.url("/never").toString(), "--timeout", "2"});
        QCOMPARE(finished.exitCode, 3);
        QVERIFY(finished.out.isEmpty());
        // The message carries the number given to --timeout, here 2.
        QVERIFY2(finished.err.contains("Timed out after 2 s"), finished.err.constData());
    }

    void fillPrintsTheFilledDocument()
    {
        // No platform named: the command needs no display.
        const Finished finished = run({m_server.url("/feed").toString(), "--email", "given@example.org"}, false);
        QCOMPARE(finished.exitCode, 0);
        // A clean run says nothing on stderr: no notices of the engine.
        QVERIFY2(finished.err.isEmpty(), finished.err.constData());
        const QJsonObject json = report(finished);
        QCOMPARE(json.value("url").toString(), m_server.url("/feed").toString());
        // A plain fill clicks nothing, so clicked is JSON null rather than an empty object.
        QCOMPARE(json.value("clicked"), QJsonValue(QJsonValue::Null));
        QCOMPARE(json.value("messages").toArray(), QJsonArray());
        const QJsonArray documents = json.value("documents").toArray();
        QCOMPARE(documents.size(), 1);
        // The top-level document's frame path is the empty array; frames get [0], [1] and so on.
        QCOMPARE(documents[0].toObject().value("frame").toArray(), QJsonArray());
        const QJsonArray elements = documents[0].toObject().value("elements").toArray();
        // html head title body p form | input input input textarea input input input select option
        QStringList seen;
        for (const QJsonValue &e : elements) {
            const QJsonObject o = e.toObject();
            seen << QStringLiteral("%1:%2:%3:%4").arg(o.value("index").toInt()).arg(o.value("tag").toString(),
                                                                                     o.value("type").toString(),
                                                                                     o.value("name").toString());
        }
        // Indices count every element, but only form controls are listed: p and form are absent,
        // and so is the option at 14.
        QCOMPARE(seen, QStringList({"6:input:text:rss_url", "7:input:text:email", "8:input:text:category",
                                    "9:textarea:textarea:description", "10:input:checkbox:agree",
                                    "11:input:hidden:token", "12:input:submit:send", "13:select:select-one:lang"}));
        const auto byName = elementsByName(json);
        // rss_url takes the stored URL and email the --email option over the stored one. category
        // takes the stored "News", and description keeps the page's own "Mine" instead of being
        // overwritten.
        QCOMPARE(byName["rss_url"].value("value").toString(), QString("http://stored.example/feed.xml"));
        QCOMPARE(byName["email"].value("value").toString(), QString("given@example.org"));
        QCOMPARE(byName["category"].value("value").toString(), QString("News"));
        QCOMPARE(byName["description"].value("value").toString(), QString("Mine"));
        QCOMPARE(byName["agree"].value("checked").toBool(), true);
        // Filling sends nothing.
        QVERIFY(m_server.requestsFor("/add").isEmpty());
    }

    // Each feed option replaces its field; --smart fills by the smart matcher
    // (here from the fields' names), the stored file choosing the other rules.
    void smartOptionsReplaceTheFeedInformation()
    {
        // The title holds both quote kinds to show it reaches the field as typed; --description
        // uses the "=value" form.
        const Finished finished = run({m_server.url("/smart").toString(), "--smart", "--title", "Ada's \"Notes\"",
                                       "--site-url", "http://ada.example/", "--description=Weekly notes",
                                       "--tags", "science, notes", "--owner", "Ada Wren", "--category", "Science",
                                       "--feed-url", "http://ada.example/feed.xml"});
        QCOMPARE(finished.exitCode, 0);
        const auto byName = elementsByName(report(finished));
        QCOMPARE(byName["feedUrl"].value("value").toString(), QString("http://ada.example/feed.xml"));
        QCOMPARE(byName["homepage"].value("value").toString(), QString("http://ada.example/"));
        QCOMPARE(byName["feed_title"].value("value").toString(), QString("Ada's \"Notes\""));
        QCOMPARE(byName["summary"].value("value").toString(), QString("Weekly notes"));
        QCOMPARE(byName["tags"].value("value").toString(), QString("science, notes"));
        QCOMPARE(byName["owner"].value("value").toString(), QString("Ada Wren"));
        // No option gave a mail address, so the stored one fills contact_email.
        QCOMPARE(byName["contact_email"].value("value").toString(), QString("stored@example.org"));
        // Under --smart, curl_proxy stays empty and the certificates box unticked, while
        // agree_terms is ticked.
        QCOMPARE(byName["curl_proxy"].value("value").toString(), QString());
        QCOMPARE(byName["allow_invalid_certificates"].value("checked").toBool(), false);
        QCOMPARE(byName["agree_terms"].value("checked").toBool(), true);
        // The select's value is the option value "7", found because its text "Science & Nature"
        // contains the given "Science".
        QCOMPARE(byName["category"].value("value").toString(), QString("7"));
        // The report gives each field written its reason.
        QHash<QString, QString> reasons;
        const QJsonObject fill = report(finished).value("fill").toObject();
        for (const QJsonValue &w : fill.value("written").toArray())
            reasons.insert(w.toObject().value("name").toString(), w.toObject().value("reason").toString());
        // Eight written entries: feedUrl, homepage, feed_title, summary, tags, owner,
        // contact_email and category. The ticked agree_terms box is not among them.
        QCOMPARE(reasons.size(), 8);
        QCOMPARE(reasons.value("feedUrl"), QString("feed URL: name \"feedUrl\" says \"feed url\""));
        QVERIFY2(reasons.value("category").startsWith("category: option \"Science & Nature\" contains the category"),
                 qPrintable(reasons.value("category")));
        // 0 because the smart matcher is the one that filled.
        QCOMPARE(fill.value("smart_would_differ").toInt(), 0);

        // Without --smart the stored choice (the name-keyword rules) holds,
        // and the report counts the fields the smart matcher would fill
        // otherwise: homepage (the site address), feed_title, curl_proxy,
        // the certificates box and the category list.
        const Finished keywords = run({m_server.url("/smart").toString(), "--title", "Ignored"});
        // --title "Ignored" has no effect here, so feed_title stays empty. curl_proxy takes the
        // stored URL by its name, and the certificates box is ticked; those are the 5 differences
        // counted below.
        QCOMPARE(keywords.exitCode, 0);
        const auto byNameKeywords = elementsByName(report(keywords));
        QCOMPARE(byNameKeywords["curl_proxy"].value("value").toString(), QString("http://stored.example/feed.xml"));
        QCOMPARE(byNameKeywords["feed_title"].value("value").toString(), QString());
        QCOMPARE(byNameKeywords["allow_invalid_certificates"].value("checked").toBool(), true);
        QCOMPARE(report(keywords).value("fill").toObject().value("smart_would_differ").toInt(), 5);
    }

    void submitWaitsForTheFormsAnswer()
    {
        QElapsedTimer sinceRequest;
        // The lambda holds a reference to a local timer, so it is disconnected right after the
        // run, before the timer goes out of scope.
        connect(&m_server, &HttpServer::requestReceived, this, [&sinceRequest](const HttpRequest &request) {
            if (request.path == "/add")
                sinceRequest.start();
        });
        const Finished finished = run({m_server.url("/feed").toString(), "--mode", "submit"});
        disconnect(&m_server, &HttpServer::requestReceived, this, nullptr);
        QCOMPARE(finished.exitCode, 0);
        QCOMPARE(m_server.requestsFor("/add").size(), 1);
        // The answer comes 1.5 s after the request; the command waited for it.
        QVERIFY(sinceRequest.isValid());
        // sinceRequest's elapsed minus endedAt's elapsed is the time from the request to the
        // program's end. For example, a request at t and an end at t+1.6 s gives 1600 ms, which
        // passes; an end before the delayed answer would give under 1400.
        QVERIFY2(sinceRequest.elapsed() - finished.endedAt.elapsed() >= 1400,
                 qPrintable(QString::number(sinceRequest.elapsed() - finished.endedAt.elapsed())));
        const QUrlQuery form = formOf(m_server.requestsFor("/add").first());
        QCOMPARE(field(form, "rss_url"), QString("http://stored.example/feed.xml"));
        // The clicked button's own name and value are part of the posted form.
        QCOMPARE(field(form, "send"), QString("Add feed"));
        const QJsonObject json = report(finished);
        const QJsonObject clicked = json.value("clicked").toObject();
        QCOMPARE(clicked.value("frame").toArray(), QJsonArray());
        // 12 is the send button's index in kFeedPage.
        QCOMPARE(clicked.value("index").toInt(), 12);
        QCOMPARE(clicked.value("name").toString(), QString("send"));
        QCOMPARE(clicked.value("value").toString(), QString("Add feed"));
    }

    void submitFromAFrameWaitsForTheFrame()
    {
        const Finished finished = run({m_server.url("/frames").toString(), "--mode", "submit"});
        QCOMPARE(finished.exitCode, 0);
        QCOMPARE(m_server.requestsFor("/add").size(), 1);
        const QJsonObject json = report(finished);
        // The message is reported even though the submit in frame [1] went through, so messages
        // and clicked are independent.
        QCOMPARE(json.value("messages").toArray(), QJsonArray({"Submit button not found."}));
        QCOMPARE(json.value("clicked").toObject().value("frame").toArray(), QJsonArray({1}));
        const QJsonArray documents = json.value("documents").toArray();
        QCOMPARE(documents.size(), 2);
        QCOMPARE(documents[0].toObject().value("frame").toArray(), QJsonArray({0}));
        QCOMPARE(documents[1].toObject().value("frame").toArray(), QJsonArray({1}));
    }

    void submitWithoutAButtonReportsTheMessage()
    {
        // Exit code 0 despite no click: a missing button is reported in messages, not as a
        // failure.
        const Finished finished = run({m_server.url("/nobutton").toString(), "--mode", "submit"});
        QCOMPARE(finished.exitCode, 0);
        const QJsonObject json = report(finished);
        QCOMPARE(json.value("messages").toArray(), QJsonArray({"Submit button not found."}));
        QCOMPARE(json.value("clicked"), QJsonValue(QJsonValue::Null));
        QCOMPARE(elementsByName(json)["homepage"].value("value").toString(), QString("http://stored.example/feed.xml"));
    }

    void loginSendsThePasswordButNeverPrintsIt()
    {
        const QString password = QStringLiteral("Sesame-7781");
        const Finished finished =
            run({m_server.url("/login").toString(), "--mode", "login", "--user", "alice", "--password", password});
        QCOMPARE(finished.exitCode, 0);
        QCOMPARE(m_server.requestsFor("/signin").size(), 1);
        const QUrlQuery form = formOf(m_server.requestsFor("/signin").first());
        QCOMPARE(field(form, "username"), QString("alice"));
        QCOMPARE(field(form, "pw"), password);
        QVERIFY(!finished.out.contains(password.toUtf8()));
        QVERIFY(!finished.err.contains(password.toUtf8()));
        const auto byName = elementsByName(report(finished));
        QCOMPARE(byName["username"].value("value").toString(), QString("alice"));
        QVERIFY(!byName["pw"].value("value").toString().isEmpty()); // masked, but shown to be filled
    }

    void passwordFromStandardInput_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("sent");
        // Only the first line is used, without its line end. Spaces and text that looks like an
        // option inside it are kept as typed.
        QTest::newRow("line") << QByteArray("Sesame 7781 --x\nsecond line\n") << QStringLiteral("Sesame 7781 --x");
        QTest::newRow("CRLF") << QByteArray("Sesame-7781\r\n") << QStringLiteral("Sesame-7781");
        QTest::newRow("no line end") << QByteArray("Sesame-7781") << QStringLiteral("Sesame-7781");
        // An empty line is an empty password: the run still succeeds and posts an empty pw.
        QTest::newRow("empty line") << QByteArray("\n") << QString();
    }
    void passwordFromStandardInput()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, sent);
        const Finished finished = run({m_server.url("/login").toString(), "--mode", "login", "--user", "alice",
                                       "--password-stdin"},
                                      true, input);
        QCOMPARE(finished.exitCode, 0);
        QCOMPARE(m_server.requestsFor("/signin").size(), 1);
        const QUrlQuery form = formOf(m_server.requestsFor("/signin").first());
        QCOMPARE(field(form, "username"), QString("alice"));
        QCOMPARE(field(form, "pw"), sent);
        // An empty string is contained in any output, so the leak check applies only to a
        // non-empty password.
        if (!sent.isEmpty()) {
            QVERIFY(!finished.out.contains(sent.toUtf8()));
            QVERIFY(!finished.err.contains(sent.toUtf8()));
        }
    }

    void passwordStdinWithoutInputIsExitTwo()
    {
        const Finished finished =
            run({m_server.url("/login").toString(), "--mode", "login", "--password-stdin"}, true, QByteArray());
        QCOMPARE(finished.exitCode, 2);
        QVERIFY(finished.out.isEmpty());
        QVERIFY(finished.err.contains("standard input"));
        QVERIFY(m_server.requests().isEmpty());
    }

    void optionsWithEqualsAndAfterDoubleDash()
    {
        // "--name=value"; a value may begin with "-"; "--" ends the options.
        const Finished finished = run({"--email=-given@example.org", "--category", "--News", "--",
                                       m_server.url("/feed").toString()});
        QCOMPARE(finished.exitCode, 0);
        const auto byName = elementsByName(report(finished));
        QCOMPARE(byName["email"].value("value").toString(), QString("-given@example.org"));
        QCOMPARE(byName["category"].value("value").toString(), QString("--News"));
    }

    void fillLeavesHiddenFieldsAloneAndSaysWhat()
    {
        const Finished finished = run({m_server.url("/traps").toString()});
        QCOMPARE(finished.exitCode, 0);
        const QJsonObject json = report(finished);
        // html head title style body p form div | input input input input details summary input input
        // input input input
        QStringList fields;
        // Entries are index:name:visibility:value, with "+" added when the box is checked.
        for (const QJsonValue &e : json.value("documents").toArray().at(0).toObject().value("elements").toArray()) {
            const QJsonObject o = e.toObject();
            fields << QStringLiteral("%1:%2:%3:%4")
                          .arg(o.value("index").toInt())
                          .arg(o.value("name").toString(), o.value("visible").toBool() ? "visible" : "hidden",
                               o.value("value").toString() + (o.value("checked").toBool() ? "+" : ""));
        }
        // style and div push the fields to 8, and details and summary take 12 and 13. A checkbox
        // without a value attribute reports "on", so "news:hidden:on" is unticked and
        // "agree:visible:on+" ticked. homepage inside the closed details counts as hidden.
        QCOMPARE(fields, QStringList({"8:rss_url:hidden:", "9:rss_url:visible:http://stored.example/feed.xml",
                                      "10:email:hidden:", "11:email:visible:stored@example.org",
                                      "14:homepage:hidden:", "15:title:visible:", "16:agree:visible:on+",
                                      "17:news:hidden:on", "18:send:visible:Add feed"}));
        const QJsonObject fill = json.value("fill").toObject();
        // QJsonObject::keys returns its keys sorted, so this checks for exactly these six keys.
        QCOMPARE(fill.keys(), QStringList({"captcha", "required_empty", "skipped_invisible", "smart_would_differ",
                                           "ticked", "written"}));
        // Entries without a value carry only the frame path, index and name.
        auto ref = [](int index, const char *name) {
            return QJsonObject{{"frame", QJsonArray()}, {"index", index}, {"name", name}};
        };
        // Only the visible fields of each duplicated name are written, each with the rule that
        // chose it.
        QCOMPARE(fill.value("written").toArray(),
                 QJsonArray({QJsonObject{{"frame", QJsonArray()}, {"index", 9}, {"name", "rss_url"},
                                         {"value", "http://stored.example/feed.xml"},
                                         {"reason", "the keyword \"URL\" in its name"}},
                             QJsonObject{{"frame", QJsonArray()}, {"index", 11}, {"name", "email"},
                                         {"value", "stored@example.org"},
                                         {"reason", "the keyword \"mail\" in its name"}}}));
        QCOMPARE(fill.value("ticked").toArray(), QJsonArray({ref(16, "agree")}));
        QCOMPARE(fill.value("skipped_invisible").toArray(),
                 QJsonArray({ref(8, "rss_url"), ref(10, "email"), ref(14, "homepage"), ref(17, "news")}));
        QCOMPARE(fill.value("captcha"), QJsonValue(false));
        // The required title is visible, so it is reported as left empty rather than as skipped.
        QCOMPARE(fill.value("required_empty").toArray(), QJsonArray({ref(15, "title")}));
        QCOMPARE(fill.value("smart_would_differ"), QJsonValue(0));
    }

    void submitWithAnEmptyCaptchaTakesNo()
    {
        const Finished finished = run({m_server.url("/captcha").toString(), "--mode", "submit"});
        // Exit code 1 with no post: the run stops at the captcha question instead of clicking.
        QCOMPARE(finished.exitCode, 1);
        QVERIFY(m_server.requestsFor("/add").isEmpty());
        const QJsonObject json = report(finished);
        QCOMPARE(json.value("clicked"), QJsonValue(QJsonValue::Null));
        QCOMPARE(json.value("messages").toArray(), QJsonArray({"The captcha field is empty. Submit anyway?"}));
        QCOMPARE(json.value("fill").toObject().value("captcha"), QJsonValue(true));
        // The fill reports the captcha too.
        const Finished filled = run({m_server.url("/captcha").toString()});
        QCOMPARE(filled.exitCode, 0);
        QCOMPARE(report(filled).value("fill").toObject().value("captcha"), QJsonValue(true));
    }

    void loginLeavesHiddenFieldsAlone()
    {
        // Registered here because only this test uses it; it stays registered for later tests.
        m_server.setPage("/trap-login", "<html><body><p>Members only</p><form action=\"/signin\" method=\"post\">"
                                        "<input name=\"username\" hidden><input name=\"username\">"
                                        "<input type=\"password\" name=\"pw\" style=\"visibility:hidden\">"
                                        "<input type=\"password\" name=\"pw\">"
                                        "<input type=\"submit\" value=\"Sign in\"></form></body></html>");
        const QString password = QStringLiteral("Sesame-7781");
        const Finished finished = run(
            {m_server.url("/trap-login").toString(), "--mode", "login", "--user", "alice", "--password", password});
        QCOMPARE(finished.exitCode, 0);
        QCOMPARE(m_server.requestsFor("/signin").size(), 1);
        const QUrlQuery form = formOf(m_server.requestsFor("/signin").first());
        // Hidden and visible fields of the same name are all posted in page order, the hidden ones
        // empty.
        QCOMPARE(form.allQueryItemValues("username", QUrl::FullyDecoded), QStringList({"", "alice"}));
        QCOMPARE(form.allQueryItemValues("pw", QUrl::FullyDecoded), QStringList({"", password}));
        QVERIFY(!finished.out.contains(password.toUtf8()));
        const QJsonObject fill = report(finished).value("fill").toObject();
        QCOMPARE(fill.value("skipped_invisible").toArray().size(), 2);
        const QJsonArray written = fill.value("written").toArray();
        QCOMPARE(written.size(), 2);
        QCOMPARE(written[0].toObject().value("value").toString(), QString("alice"));
        // The report masks the password as eight asterisks. The password here has 11 characters,
        // so the mask does not reveal its length.
        QCOMPARE(written[1].toObject().value("value").toString(), QString("********"));
        QCOMPARE(written[1].toObject().value("reason").toString(), QString("a password field"));
    }

    void hostileValuesArriveUnchanged_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("quotes") << QStringLiteral("a\"b'c`d");
        QTest::newRow("backslashes") << QStringLiteral("C:\\feeds\\\\x\\\"");
        QTest::newRow("script end") << QStringLiteral("</script><script>window.hacked=1</script>");
        QTest::newRow("line breaks") << QStringLiteral("one\ntwo\r\nthree");
        // Accented letters, CJK text and a character outside the Basic Multilingual Plane, which
        // is two UTF-16 units.
        QTest::newRow("non-ASCII") << QStringLiteral("Catégorie \u65E5\u672C\u8A9E \U0001F680 \u00FC");
        QTest::newRow("JSON-like") << QStringLiteral("\"}); alert(1); ({\"");
    }
    void hostileValuesArriveUnchanged()
    {
        QFETCH(QString, value);
        // One value reaches three fields in altered forms: as the category, with "/rss" appended
        // as the feed URL, and with "x" prepended as the mail address.
        const Finished finished = run({m_server.url("/feed").toString(), "--mode", "submit", "--category", value,
                                       "--feed-url", value + "/rss", "--email", "x" + value});
        QCOMPARE(finished.exitCode, 0);
        // A single-line field drops line breaks from whatever it is given
        // (the page's own rule); everything else arrives as typed.
        auto inField = [](QString text) { return text.remove(QLatin1Char('\r')).remove(QLatin1Char('\n')); };
        QCOMPARE(m_server.requestsFor("/add").size(), 1);
        const QUrlQuery form = formOf(m_server.requestsFor("/add").first());
        QCOMPARE(field(form, "category"), inField(value));
        QCOMPARE(field(form, "rss_url"), inField(value + "/rss"));
        QCOMPARE(field(form, "email"), inField("x" + value));
        // The report shows the same values as the post, so what is printed matches what was sent.
        const auto byName = elementsByName(report(finished));
        QCOMPARE(byName["category"].value("value").toString(), inField(value));
        QCOMPARE(byName["rss_url"].value("value").toString(), inField(value + "/rss"));
        QCOMPARE(byName["email"].value("value").toString(), inField("x" + value));
    }
};

VAREMBRA_TEST_MAIN(TestFillCommand)
#include "tst_fillcommand.moc"
