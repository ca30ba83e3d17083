// "rss-submitter check-sites" as a real process of the built program, against
// a server on 127.0.0.1 that serves every kind of directory site: the states,
// the facts of each page, the output formats, the exit codes, and that no
// page is ever written into, clicked or sent.

#include "submit/ledger/ledger.h"
#include "util/httpserver.h"
#include "util/testmain.h"
#include "util/webutil.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Finished
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Any change a script of the page sees (a value typed, a box ticked, a
// button pressed, a form sent) is reported to the server.
const QByteArray kTell =
    "<script>['input','change','click','submit'].forEach(function (t) {"
    " document.addEventListener(t, function () { navigator.sendBeacon('/touched?' + t); }, true); });</script>";

QByteArray page(const QByteArray &title, const QByteArray &body)
{
    return "<html><head><title>" + title + "</title></head><body>" + body + kTell + "</body></html>";
}

const QByteArray kReadyForm =
    "<p>Add your feed to our directory</p><form action=\"/add\" method=\"post\">"
    "<input name=\"rss_url\"><input name=\"email\"><input name=\"category\"><input name=\"comment\">"
    "<input type=\"checkbox\" name=\"agree\"><input type=\"password\" name=\"pin\">"
    "<input type=\"submit\" name=\"go\" value=\"Add feed\"></form>";

QHash<QString, QJsonObject> sitesByUrl(const QJsonObject &report)
{
    QHash<QString, QJsonObject> byUrl;
    for (const QJsonValue &site : report.value("sites").toArray())
        byUrl.insert(site.toObject().value("url").toString(), site.toObject());
    return byUrl;
}

QStringList strings(const QJsonValue &array)
{
    QStringList list;
    for (const QJsonValue &v : array.toArray())
        list.append(v.toString());
    return list;
}

} // namespace

class TestCheckSites : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_program;
    HttpServer m_server;
    quint16 m_closedPort = 0;
    QJsonObject m_report; // of the main list, checked once
    QByteArray m_changingForm = "<input name=\"rss_url\"><input name=\"email\">";
    int m_changingStatus = 200;
    QStringList m_listed;

    QString site(const QString &path) const { return m_server.url(path).toString(); }

    QString writeList(const QString &name, const QStringList &lines)
    {
        QFile file(m_dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write("12\r\n" + lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
        return file.fileName();
    }

    Finished run(const QStringList &arguments, bool onTerminal = false)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            const QString dir = m_dir.filePath(QString::fromLatin1(name).toLower());
            QDir().mkpath(dir);
            env.insert(QString::fromLatin1(name), dir);
        }
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM")); // the command needs no display
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(m_dir.path());
        if (onTerminal) {
            // script(1) gives the command a pseudo-terminal for its output.
            QStringList quoted{m_program, QStringLiteral("check-sites")};
            for (const QString &argument : arguments)
                quoted.append(argument);
            for (QString &word : quoted)
                word = QLatin1Char('\'') + word + QLatin1Char('\'');
            process.start(QStringLiteral("script"), {QStringLiteral("-qec"), quoted.join(QLatin1Char(' ')),
                                                     QStringLiteral("/dev/null")});
        } else {
            process.start(m_program, QStringList{QStringLiteral("check-sites")} + arguments);
        }
        Finished finished;
        if (!process.waitForStarted(20000))
            return finished;
        // The server answers from this event loop: no blocking wait.
        QTRY_VERIFY_WITH_TIMEOUT_NOFAIL(process.state() == QProcess::NotRunning, 300000);
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
            return finished;
        }
        finished.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        finished.out = process.readAllStandardOutput();
        finished.err = process.readAllStandardError();
        return finished;
    }

    static QJsonObject json(const Finished &finished)
    {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(finished.out, &error);
        if (error.error != QJsonParseError::NoError)
            qWarning("not JSON: %s\n%s", finished.out.constData(), finished.err.constData());
        return document.object();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString built = qEnvironmentVariable("VAREMBRA_TEST_BIN_DIR") + QStringLiteral("/rss-submitter");
        QVERIFY2(QFile::exists(built), qPrintable(built));
        m_program = m_dir.filePath(QStringLiteral("rss-submitter-checksites-test"));
        QVERIFY(QFile::copy(built, m_program));
        QFile ini(m_dir.filePath("rssetup.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[RSS]\r\nCategory=News\r\nURL=http://stored.example/feed.xml\r\nEMail=stored@example.org\r\n");
        ini.close();

        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        m_closedPort = closed.serverPort();
        closed.close();

        QVERIFY(m_server.start());
        m_server.setPage("/ready", page("Add \"feeds\", here", kReadyForm));
        m_server.setPage("/login", page("Members", "<p>Sign in first</p><form action=\"/signin\" method=\"post\">"
                                                   "<input name=\"username\"><input type=\"password\" name=\"pw\">"
                                                   "<input type=\"submit\" value=\"Sign in\"></form>"));
        m_server.setPage("/plain", page("About us", "<p>We list feeds. <a href=\"/ready\">Add yours</a></p>"));
        m_server.setPage("/frames", "<html><head><title>Framed</title></head><frameset cols=\"30%,70%\">"
                                    "<frame src=\"/menu\"><frame src=\"/ready\"></frameset></html>");
        m_server.setPage("/menu", page("Menu", "<p>Directory menu</p>"));
        m_server.setPage("/parked", page("example-feeds.test", "<h1>example-feeds.test</h1>"
                                                               "<p>This domain may be for sale!</p>"
                                                               "<p>Related searches</p>"));
        m_server.setPage("/captcha", page("Add (protected)", kReadyForm + "<div id=\"CaptchaBox\">Type the letters</div>"));
        for (const int status : {404, 410, 500}) {
            HttpResponse response;
            response.status = status;
            response.body = "<html><body><p>Nothing here, sorry</p></body></html>";
            m_server.setResponse("/status" + QByteArray::number(status), response);
        }
        HttpResponse away;
        away.status = 302;
        away.headers = {{"Location", QStringLiteral("http://localhost:%1/ready").arg(m_server.port()).toUtf8()}};
        m_server.setResponse("/elsewhere", away);
        HttpResponse within;
        within.status = 301;
        within.headers = {{"Location", "/ready"}};
        m_server.setResponse("/old-address", within);
        HttpResponse never;
        never.neverAnswer = true;
        m_server.setResponse("/never", never);
        m_server.setResponse("/never-script", never);
        m_server.setHandler([this](const HttpRequest &request, HttpResponse &response) {
            if (request.path != "/changing")
                return false;
            response.status = m_changingStatus;
            response.body = page("Changing", "<p>Add a feed</p><form>" + m_changingForm + "</form>");
            return true;
        });
        m_server.setPage("/refresh", "<html><head><title>Moving</title><meta http-equiv=\"refresh\" "
                                     "content=\"0; URL='/old-address'\"></head><body><p>We moved</p></body></html>");
        m_server.setPage("/slow-refresh", "<html><head><title>Later</title><meta http-equiv=\"refresh\" "
                                          "content=\"600;url=/ready\"></head><body><p>News soon</p></body></html>");
        m_server.setPage("/self-refresh", "<html><head><title>Again</title><meta http-equiv=\"refresh\" "
                                          "content=\"1\"></head><body><p>Live scores</p></body></html>");
        m_server.setPage("/labelled", page("Submit", "<p>Submit your feed</p><form>"
            "<label>Reciprocal link URL <input name=\"homepage_url\"></label>"
            "<label>RSS feed URL <input name=\"f1\"></label>"
            "<label>Your e-mail <input name=\"contact\"></label>"
            "<label>Category <select name=\"cat\"><option value=\"\">Choose</option>"
            "<option value=\"7\">News</option></select></label>"
            "<label><input type=\"checkbox\" name=\"offers\"> Send me offers</label>"
            "<label><input type=\"checkbox\" name=\"terms\"> I agree to the rules</label>"
            "<input type=\"submit\" name=\"go\" value=\"Add\"></form>"));
        m_server.setPage("/stalled", page("Still loading", kReadyForm + "<script src=\"/never-script\"></script>"));

        m_listed = {
            site("/ready"), site("/login"), site("/plain"), site("/frames"), site("/status404"),
            site("/status410"), site("/status500"), QStringLiteral("http://127.0.0.1:%1/").arg(m_closedPort),
            QStringLiteral("http://directory.invalid/add"), site("/elsewhere"), site("/old-address"),
            site("/parked"), site("/captcha"), site("/refresh"), site("/slow-refresh"), site("/self-refresh"),
            QStringLiteral("file:///etc/hostname"), QStringLiteral("javascript:alert(1)"),
        };
        QStringList lines = m_listed;
        lines[1] += QStringLiteral("(bad)"); // markers are not part of the address
        lines.insert(3, QString());          // empty lines are skipped
        const Finished finished = run({writeList("sites.dat", lines), "--jobs", "4", "--timeout", "120"});
        QCOMPARE(finished.exitCode, 0);
        m_report = json(finished);
        QVERIFY(!m_report.isEmpty());
    }

    void sitesComeInListOrder()
    {
        QStringList urls;
        for (const QJsonValue &site : m_report.value("sites").toArray())
            urls.append(site.toObject().value("url").toString());
        QCOMPARE(urls, m_listed);
    }

    void states_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QJsonValue>("status");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("finalPath"); // "" for the listed address itself
        const QJsonValue none(QJsonValue::Null);
        QTest::newRow("ready form") << "/ready" << "ready" << QJsonValue(200) << "" << "";
        QTest::newRow("login form") << "/login" << "login" << QJsonValue(200) << "" << "";
        QTest::newRow("no form") << "/plain" << "no-form" << QJsonValue(200) << "" << "";
        QTest::newRow("frameset with a fillable frame") << "/frames" << "ready" << QJsonValue(200) << "" << "";
        QTest::newRow("404") << "/status404" << "gone" << QJsonValue(404) << "HTTP 404" << "";
        QTest::newRow("410") << "/status410" << "gone" << QJsonValue(410) << "HTTP 410" << "";
        QTest::newRow("500") << "/status500" << "error" << QJsonValue(500) << "HTTP 500" << "";
        QTest::newRow("refused port") << "refused" << "gone" << none << "connection refused" << "";
        QTest::newRow("unresolvable host") << "invalid" << "gone" << none << "host not found" << "";
        QTest::newRow("redirect to another host") << "/elsewhere" << "moved" << QJsonValue(200) << "" << "localhost/ready";
        QTest::newRow("redirect within the host") << "/old-address" << "ready" << QJsonValue(200) << "" << "/ready";
        QTest::newRow("parking page") << "/parked" << "parked" << QJsonValue(200) << "" << "";
        QTest::newRow("captcha page") << "/captcha" << "ready" << QJsonValue(200) << "" << "";
        QTest::newRow("refresh tag sending on at once") << "/refresh" << "ready" << QJsonValue(200) << "" << "/ready";
        QTest::newRow("refresh tag for later") << "/slow-refresh" << "no-form" << QJsonValue(200) << "" << "";
        QTest::newRow("page refreshing itself") << "/self-refresh" << "no-form" << QJsonValue(200) << "" << "";
        QTest::newRow("local file") << "file:///etc/hostname" << "error" << none << "not a web address" << "none";
        QTest::newRow("script address") << "javascript:alert(1)" << "error" << none << "not a web address" << "none";
    }
    void states()
    {
        QFETCH(QString, path);
        QFETCH(QString, state);
        QFETCH(QJsonValue, status);
        QFETCH(QString, error);
        QFETCH(QString, finalPath);
        const QString url = path == QLatin1String("refused") ? QStringLiteral("http://127.0.0.1:%1/").arg(m_closedPort)
            : path == QLatin1String("invalid")               ? QStringLiteral("http://directory.invalid/add")
            : path.contains(QLatin1Char(':'))                ? path
                                                             : site(path);
        const QJsonObject result = sitesByUrl(m_report).value(url);
        QVERIFY2(!result.isEmpty(), qPrintable(url));
        QCOMPARE(result.value("state").toString(), state);
        QCOMPARE(result.value("http_status"), status);
        if (error.isEmpty())
            QCOMPARE(result.value("error").toString(), QString());
        else
            QVERIFY2(result.value("error").toString().contains(error), qPrintable(result.value("error").toString()));
        if (finalPath == QLatin1String("none"))
            QCOMPARE(result.value("final_url").toString(), QString());
        else if (finalPath == QLatin1String("localhost/ready"))
            QCOMPARE(result.value("final_url").toString(), QStringLiteral("http://localhost:%1/ready").arg(m_server.port()));
        else if (!finalPath.isEmpty())
            QCOMPARE(result.value("final_url").toString(), site(finalPath));
        else
            QCOMPARE(result.value("final_url").toString(), url);
        // A site that did not load has no facts of a page.
        const bool loaded = state != QLatin1String("gone") && state != QLatin1String("error");
        QCOMPARE(result.value("signature").toString().isEmpty(), !loaded);
        QCOMPARE(result.value("changed"), QJsonValue(QJsonValue::Null));
        QVERIFY(result.value("ms").isDouble());
    }

    void countsAddUpTheStates()
    {
        QHash<QString, int> expected;
        for (const QJsonValue &site : m_report.value("sites").toArray())
            ++expected[site.toObject().value("state").toString()];
        const QJsonObject counts = m_report.value("counts").toObject();
        QCOMPARE(counts.size(), expected.size());
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(counts.value(it.key()).toInt(), it.value());
        QCOMPARE(counts.value("gone").toInt(), 4);
    }

    void factsOfAFillablePage()
    {
        const QJsonObject ready = sitesByUrl(m_report).value(site("/ready"));
        QCOMPARE(ready.value("title").toString(), QStringLiteral("Add \"feeds\", here"));
        const QJsonObject wouldFill = ready.value("would_fill").toObject();
        QCOMPARE(strings(wouldFill.value("url")), QStringList{"rss_url"});
        QCOMPARE(strings(wouldFill.value("email")), QStringList{"email"});
        QCOMPARE(strings(wouldFill.value("category")), QStringList{"category"});
        QCOMPARE(ready.value("checkboxes").toInt(), 1);
        QCOMPARE(ready.value("password_fields").toInt(), 1);
        QCOMPARE(ready.value("submit").toObject(), (QJsonObject{{"name", "go"}, {"value", "Add feed"}}));
        QCOMPARE(ready.value("captcha").toBool(), false);

        const QJsonObject login = sitesByUrl(m_report).value(site("/login"));
        QCOMPARE(login.value("password_fields").toInt(), 1);
        QCOMPARE(login.value("submit").toObject().value("value").toString(), QStringLiteral("Sign in"));
        QVERIFY(strings(login.value("would_fill").toObject().value("url")).isEmpty());
        const QJsonObject plain = sitesByUrl(m_report).value(site("/plain"));
        QCOMPARE(plain.value("submit"), QJsonValue(QJsonValue::Null));
        QCOMPARE(plain.value("checkboxes").toInt(), 0);

        // The frame's form is what the fill would work on.
        const QJsonObject frames = sitesByUrl(m_report).value(site("/frames"));
        QCOMPARE(strings(frames.value("would_fill").toObject().value("url")), QStringList{"rss_url"});
        QVERIFY(frames.value("signature").toString() != ready.value("signature").toString());
        // The same form seen through a redirect is the same form.
        QCOMPARE(sitesByUrl(m_report).value(site("/old-address")).value("signature"), ready.value("signature"));
        QCOMPARE(sitesByUrl(m_report).value(site("/captcha")).value("captcha").toBool(), true);
    }

    void nothingIsWrittenClickedOrSent()
    {
        for (const HttpRequest &request : m_server.requests()) {
            QCOMPARE(request.method, QByteArray("GET"));
            QVERIFY2(!request.path.startsWith("/touched"), request.path.constData());
            QVERIFY2(!request.path.startsWith("/add") && !request.path.startsWith("/signin"), request.path.constData());
        }
    }

    void deadlines()
    {
        // Nothing answers: timeout, also on a page that showed another
        // site before. The document arrived but a script of it never does:
        // the page is checked as it stands.
        const QStringList sites{site("/plain"), site("/never"), site("/stalled")};
        const Finished finished = run({writeList("slow.dat", sites), "--timeout", "8", "--jobs", "1"});
        QCOMPARE(finished.exitCode, 0);
        const QHash<QString, QJsonObject> byUrl = sitesByUrl(json(finished));
        const QJsonObject never = byUrl.value(site("/never"));
        QCOMPARE(never.value("state").toString(), QStringLiteral("timeout"));
        QCOMPARE(never.value("http_status"), QJsonValue(QJsonValue::Null));
        QVERIFY(!never.value("error").toString().isEmpty());
        QCOMPARE(never.value("title").toString(), QString());
        QCOMPARE(never.value("signature").toString(), QString());
        const QJsonObject stalled = byUrl.value(site("/stalled"));
        QCOMPARE(stalled.value("state").toString(), QStringLiteral("ready"));
        QCOMPARE(stalled.value("http_status"), QJsonValue(200));
        QCOMPARE(stalled.value("title").toString(), QStringLiteral("Still loading"));
    }

    void changedComparesWithThePreviousCheck()
    {
        const QString list = writeList("changing.dat", {site("/changing")});
        auto changed = [&](const QStringList &options = {}) {
            const Finished finished = run(QStringList{list} + options);
            return json(finished).value("sites").toArray().at(0).toObject().value("changed");
        };
        const QJsonValue null(QJsonValue::Null);
        QCOMPARE(changed(), null); // the first check
        QCOMPARE(changed(), QJsonValue(false));
        m_changingForm += "<select name=\"category\"><option>News</option></select>";
        QCOMPARE(changed(), QJsonValue(true));
        QCOMPARE(changed(), QJsonValue(false));
        // --no-ledger neither reads nor writes it.
        m_changingForm += "<textarea name=\"about\"></textarea>";
        QCOMPARE(changed({"--no-ledger"}), null);
        QCOMPARE(changed(), QJsonValue(true));
        // A site that did not load has nothing to compare.
        m_changingStatus = 404;
        QCOMPARE(changed(), null);
        m_changingStatus = 200;
        QCOMPARE(changed(), QJsonValue(false));

        Ledger ledger(m_dir.filePath("xdg_data_home/varembra-rss-submitter/ledger.sqlite"), Ledger::Access::ReadOnly);
        QVERIFY(ledger.open());
        const std::optional<LedgerSite> recorded = ledger.site(site("/changing"));
        QVERIFY(recorded);
        QCOMPARE(recorded->checkState, QStringLiteral("ready"));
        QCOMPARE(recorded->state, QStringLiteral("ready"));
        QCOMPARE(recorded->checkHttpStatus, std::optional<int>(200));
        QCOMPARE(ledger.eventCount(site("/changing")), 7); // every run but the --no-ledger one
        QCOMPARE(ledger.site(site("/status410"))->state, QStringLiteral("gone"));
    }

    void matcherTheUserChose()
    {
        const QString list = writeList("labelled.dat", {site("/labelled")});
        auto wouldFill = [&](const QStringList &options) {
            const Finished finished = run(QStringList{list, "--no-ledger"} + options);
            const QJsonObject result = json(finished).value("sites").toArray().at(0).toObject();
            const QJsonObject fill = result.value("would_fill").toObject();
            return QStringList{strings(fill.value("url")).join(' '), strings(fill.value("email")).join(' '),
                               strings(fill.value("category")).join(' '),
                               QString::number(result.value("checkboxes").toInt())};
        };
        const QStringList keywords{"homepage_url", "", "", "2"};
        const QStringList smart{"f1", "contact", "cat", "1"};
        QCOMPARE(wouldFill({}), keywords);
        QCOMPARE(wouldFill({"--smart"}), smart);
        // The choice made in the RSS feeds dialog holds without --smart.
        QFile ini(m_dir.filePath("rssetup.ini"));
        QVERIFY(ini.open(QIODevice::Append));
        ini.write("SmartFill=1\r\n");
        ini.close();
        const QStringList chosen = wouldFill({});
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[RSS]\r\nCategory=News\r\nURL=http://stored.example/feed.xml\r\nEMail=stored@example.org\r\n");
        ini.close();
        QCOMPARE(chosen, smart);
    }

    void csvHasOneRowPerSite()
    {
        const Finished finished = run({writeList("csv.dat", {site("/ready"), site("/status404")}), "--format", "csv"});
        QCOMPARE(finished.exitCode, 0);
        const QList<QByteArray> lines = finished.out.split('\n');
        QCOMPARE(lines.size(), 4); // header, two rows, nothing after the last line break
        QCOMPARE(lines[0], QByteArray("url,final_url,state,http_status,error,title,would_fill_url,would_fill_email,"
                                      "would_fill_category,checkboxes,password_fields,submit,captcha,signature,"
                                      "changed,ms\r"));
        QVERIFY2(lines[1].startsWith(site("/ready").toUtf8() + ',' + site("/ready").toUtf8()
                                     + ",ready,200,,\"Add \"\"feeds\"\", here\",rss_url,email,category,1,1,go=Add feed,false,"),
                 lines[1].constData());
        QVERIFY2(lines[2].startsWith(site("/status404").toUtf8() + ',' + site("/status404").toUtf8()
                                     + ",gone,404,HTTP 404 Not Found,,,,,0,0,,false,,,"),
                 lines[2].constData());
        QVERIFY(lines[3].isEmpty());
    }

    void progressOnlyOnATerminal()
    {
        const QString list = writeList("progress.dat", {site("/plain")});
        const Finished piped = run({list, "--no-ledger"});
        QCOMPARE(piped.exitCode, 0);
        QVERIFY2(!piped.err.contains("checked"), piped.err.constData());
        const Finished terminal = run({list, "--no-ledger"}, true);
        QCOMPARE(terminal.exitCode, 0);
        QVERIFY2(terminal.out.contains("checked 1 of 1: no-form " + site("/plain").toUtf8()), terminal.out.constData());
    }

    void badArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no jobs") << QStringList{"--jobs", "0"};
        QTest::newRow("jobs not a number") << QStringList{"--jobs", "many"};
        QTest::newRow("zero timeout") << QStringList{"--timeout", "0"};
        QTest::newRow("unknown format") << QStringList{"--format", "xml"};
        QTest::newRow("unknown option") << QStringList{"--fast"};
        QTest::newRow("missing value") << QStringList{"--jobs"};
        QTest::newRow("two lists") << QStringList{"a.dat", "b.dat"};
    }
    void badArguments()
    {
        QFETCH(QStringList, arguments);
        m_server.clearRequests();
        const Finished finished = run(arguments);
        QCOMPARE(finished.exitCode, 2);
        QVERIFY(finished.out.isEmpty());
        QVERIFY(finished.err.contains("Usage: rss-submitter check-sites"));
        QVERIFY(m_server.requests().isEmpty());
    }

    void unreadableSiteList_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("missing") << "no-such-list.dat";
        QTest::newRow("a folder") << "xdg_data_home";
    }
    void unreadableSiteList()
    {
        QFETCH(QString, file);
        const Finished finished = run({file});
        QCOMPARE(finished.exitCode, 3);
        QVERIFY(finished.out.isEmpty());
        QVERIFY2(finished.err.contains("cannot be read"), finished.err.constData());
    }

    void defaultListIsTheProgramsSiteList()
    {
        // Without FILE: rsssites.dat where the window reads it; a list with
        // only its version line checks nothing.
        QFile list(m_dir.filePath("rsssites.dat"));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("12\r\n");
        list.close();
        const Finished finished = run({});
        QCOMPARE(finished.exitCode, 0);
        QCOMPARE(json(finished), (QJsonObject{{"sites", QJsonArray()}, {"counts", QJsonObject()}}));
        QVERIFY(list.remove());
        QCOMPARE(run({}).exitCode, 3);
    }
};

VAREMBRA_TEST_MAIN(TestCheckSites)
#include "tst_checksites.moc"
