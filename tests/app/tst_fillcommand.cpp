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
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    QElapsedTimer endedAt; // started when the process ended
};

const QByteArray kFeedPage = "<html><head><title>Add</title></head><body><p>Add your feed</p>"
                             "<form action=\"/add\" method=\"post\">"
                             "<input name=\"rss_url\"><input name=\"email\"><input name=\"category\">"
                             "<textarea name=\"description\">Mine</textarea><input type=\"checkbox\" name=\"agree\">"
                             "<input type=\"hidden\" name=\"token\" value=\"t1\">"
                             "<input type=\"submit\" name=\"send\" value=\"Add feed\">"
                             "<select name=\"lang\"><option>en</option></select></form></body></html>";

QUrlQuery formOf(const HttpRequest &request)
{
    return QUrlQuery(QString::fromUtf8(request.body).replace(QLatin1Char('+'), QLatin1Char(' ')));
}

QString field(const QUrlQuery &form, const QString &name)
{
    return form.queryItemValue(name, QUrl::FullyDecoded);
}

// The elements of the report's only document, by name.
QHash<QString, QJsonObject> elementsByName(const QJsonObject &report)
{
    QHash<QString, QJsonObject> byName;
    for (const QJsonValue &e : report.value("documents").toArray().at(0).toObject().value("elements").toArray())
        byName.insert(e.toObject().value("name").toString(), e.toObject());
    return byName;
}

} // namespace

class TestFillCommand : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_program;
    HttpServer m_server;

    // `input`, when given, is the process's standard input (closed after it).
    Finished run(const QStringList &arguments, bool withPlatform = true, const std::optional<QByteArray> &input = {})
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            const QString dir = m_dir.filePath(QString::fromLatin1(name).toLower());
            QDir().mkpath(dir);
            env.insert(QString::fromLatin1(name), dir);
            // As a session has it: the runtime folder is the user's alone.
            if (qstrcmp(name, "XDG_RUNTIME_DIR") == 0)
                QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        if (withPlatform)
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        else
            env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(m_dir.path());
        process.start(m_program, QStringList{QStringLiteral("fill")} + arguments);
        Finished finished;
        if (!process.waitForStarted(20000))
            return finished;
        if (input) {
            process.write(*input);
            process.closeWriteChannel();
        }
        // The test's server answers from this event loop, so no blocking wait.
        QTRY_VERIFY_WITH_TIMEOUT_NOFAIL(process.state() == QProcess::NotRunning, 90000);
        finished.endedAt.start();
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
        const QString built = qEnvironmentVariable("VAREMBRA_TEST_BIN_DIR") + QStringLiteral("/rss-submitter");
        QVERIFY2(QFile::exists(built), qPrintable(built));
        // A copy of its own: its folder is the program directory (rssetup.ini).
        m_program = m_dir.filePath(QStringLiteral("rss-submitter-fillcommand-test"));
        QVERIFY(QFile::copy(built, m_program));
        QFile ini(m_dir.filePath("rssetup.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[RSS]\r\nCategory=News\r\nURL=http://stored.example/feed.xml\r\nEMail=stored@example.org\r\n");
        ini.close();

        QVERIFY(m_server.start());
        m_server.setPage("/feed", kFeedPage);
        m_server.setPage("/nobutton", "<html><body><p>Write to us</p><form><input name=\"homepage\">"
                                      "<button>Send</button></form></body></html>");
        m_server.setPage("/login", "<html><body><p>Members only</p><form action=\"/signin\" method=\"post\">"
                                   "<input name=\"username\"><input type=\"password\" name=\"pw\">"
                                   "<input type=\"submit\" value=\"Sign in\"></form></body></html>");
        m_server.setPage("/frames", "<html><frameset cols=\"40%,60%\"><frame src=\"/side\"><frame src=\"/feed\">"
                                    "</frameset></html>");
        m_server.setPage("/side", "<html><body>Directory menu</body></html>");
        HttpResponse never;
        never.neverAnswer = true;
        m_server.setResponse("/never", never);
        HttpResponse slowAnswer;
        slowAnswer.delayMs = 1500;
        slowAnswer.body = "<html><body>Thank you</body></html>";
        m_server.setResponse("/add", slowAnswer);
        m_server.setPage("/signin", "<html><body>Welcome</body></html>");
    }
    void init() { m_server.clearRequests(); }

    void badArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no URL") << QStringList();
        QTest::newRow("unknown mode") << QStringList{"http://127.0.0.1/", "--mode", "Submit"};
        QTest::newRow("unknown option") << QStringList{"http://127.0.0.1/", "--name", "x"};
        QTest::newRow("missing value") << QStringList{"http://127.0.0.1/", "--user"};
        QTest::newRow("zero timeout") << QStringList{"http://127.0.0.1/", "--timeout", "0"};
        QTest::newRow("timeout not a number") << QStringList{"http://127.0.0.1/", "--timeout", "soon"};
        QTest::newRow("two URLs") << QStringList{"http://127.0.0.1/a", "http://127.0.0.1/b"};
        QTest::newRow("two passwords") << QStringList{"http://127.0.0.1/", "--password", "x", "--password-stdin"};
        QTest::newRow("flag with a value") << QStringList{"http://127.0.0.1/", "--password-stdin=x"};
    }
    void badArguments()
    {
        QFETCH(QStringList, arguments);
        const Finished finished = run(arguments);
        QCOMPARE(finished.exitCode, 2);
        QVERIFY(finished.out.isEmpty());
        QVERIFY(finished.err.contains("Usage: rss-submitter fill URL"));
        QVERIFY(m_server.requests().isEmpty());
    }

    void refusedConnectionIsExitThree()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        const Finished finished = run({QStringLiteral("http://127.0.0.1:%1/").arg(port)});
        QCOMPARE(finished.exitCode, 3);
        QVERIFY(finished.out.isEmpty());
        QVERIFY(finished.err.contains("could not be loaded"));
    }

    void pageThatNeverAnswersTimesOut()
    {
        const Finished finished = run({m_server.url("/never").toString(), "--timeout", "2"});
        QCOMPARE(finished.exitCode, 3);
        QVERIFY(finished.out.isEmpty());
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
        QCOMPARE(json.value("clicked"), QJsonValue(QJsonValue::Null));
        QCOMPARE(json.value("messages").toArray(), QJsonArray());
        const QJsonArray documents = json.value("documents").toArray();
        QCOMPARE(documents.size(), 1);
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
        QCOMPARE(seen, QStringList({"6:input:text:rss_url", "7:input:text:email", "8:input:text:category",
                                    "9:textarea:textarea:description", "10:input:checkbox:agree",
                                    "11:input:hidden:token", "12:input:submit:send", "13:select:select-one:lang"}));
        const auto byName = elementsByName(json);
        QCOMPARE(byName["rss_url"].value("value").toString(), QString("http://stored.example/feed.xml"));
        QCOMPARE(byName["email"].value("value").toString(), QString("given@example.org"));
        QCOMPARE(byName["category"].value("value").toString(), QString("News"));
        QCOMPARE(byName["description"].value("value").toString(), QString("Mine"));
        QCOMPARE(byName["agree"].value("checked").toBool(), true);
        // Filling sends nothing.
        QVERIFY(m_server.requestsFor("/add").isEmpty());
    }

    void submitWaitsForTheFormsAnswer()
    {
        QElapsedTimer sinceRequest;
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
        QVERIFY2(sinceRequest.elapsed() - finished.endedAt.elapsed() >= 1400,
                 qPrintable(QString::number(sinceRequest.elapsed() - finished.endedAt.elapsed())));
        const QUrlQuery form = formOf(m_server.requestsFor("/add").first());
        QCOMPARE(field(form, "rss_url"), QString("http://stored.example/feed.xml"));
        QCOMPARE(field(form, "send"), QString("Add feed"));
        const QJsonObject json = report(finished);
        const QJsonObject clicked = json.value("clicked").toObject();
        QCOMPARE(clicked.value("frame").toArray(), QJsonArray());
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
        QCOMPARE(json.value("messages").toArray(), QJsonArray({"Submit button not found."}));
        QCOMPARE(json.value("clicked").toObject().value("frame").toArray(), QJsonArray({1}));
        const QJsonArray documents = json.value("documents").toArray();
        QCOMPARE(documents.size(), 2);
        QCOMPARE(documents[0].toObject().value("frame").toArray(), QJsonArray({0}));
        QCOMPARE(documents[1].toObject().value("frame").toArray(), QJsonArray({1}));
    }

    void submitWithoutAButtonReportsTheMessage()
    {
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
        QTest::newRow("line") << QByteArray("Sesame 7781 --x\nsecond line\n") << QStringLiteral("Sesame 7781 --x");
        QTest::newRow("CRLF") << QByteArray("Sesame-7781\r\n") << QStringLiteral("Sesame-7781");
        QTest::newRow("no line end") << QByteArray("Sesame-7781") << QStringLiteral("Sesame-7781");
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

    void hostileValuesArriveUnchanged_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("quotes") << QStringLiteral("a\"b'c`d");
        QTest::newRow("backslashes") << QStringLiteral("C:\\feeds\\\\x\\\"");
        QTest::newRow("script end") << QStringLiteral("</script><script>window.hacked=1</script>");
        QTest::newRow("line breaks") << QStringLiteral("one\ntwo\r\nthree");
        QTest::newRow("non-ASCII") << QStringLiteral("Catégorie \u65E5\u672C\u8A9E \U0001F680 \u00FC");
        QTest::newRow("JSON-like") << QStringLiteral("\"}); alert(1); ({\"");
    }
    void hostileValuesArriveUnchanged()
    {
        QFETCH(QString, value);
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
        const auto byName = elementsByName(report(finished));
        QCOMPARE(byName["category"].value("value").toString(), inField(value));
        QCOMPARE(byName["rss_url"].value("value").toString(), inField(value + "/rss"));
        QCOMPARE(byName["email"].value("value").toString(), inField("x" + value));
    }
};

VAREMBRA_TEST_MAIN(TestFillCommand)
#include "tst_fillcommand.moc"
