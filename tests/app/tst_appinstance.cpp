// The single running copy with the real program: each test copies the built
// rss-submitter under a file name of its own (the shared names derive from
// it) into a scratch folder that is also its program directory, current
// directory and home. What a copy opens is seen from outside, as the
// requests that reach the local HTTP server.
#include "app/singleinstance.h"

#include "util/httpserver.h"
#include "util/testmain.h"
#include "util/webutil.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>

#include <signal.h>

#include <memory>
#include <vector>

namespace {

// Start-up of a program with a web engine on a busy machine.
constexpr int StartTimeoutMs = 60000;
constexpr int RequestTimeoutMs = 30000;

QByteArray pingingPage(const QByteArray &name)
{
    // A page that keeps telling the server it is still alive: while its tab
    // exists, requests for /alive/<name> keep coming.
    return "<html><head><title>" + name + "</title></head><body>" + name
        + "<script>setInterval(function(){fetch('/alive/" + name
        + "?' + Date.now(), {cache: 'no-store'}).catch(function(){});}, 200);</script></body></html>";
}

// A local page that shows it was opened by calling the server: a local
// document may neither load from the web nor navigate there, but the
// opening request of a WebSocket still gets through.
QByteArray localPageCalling(const QString &address)
{
    QString ws = address;
    ws.replace(QLatin1String("http:"), QLatin1String("ws:"));
    return "<html><body><script>new WebSocket(\"" + ws.toUtf8() + "\");</script></body></html>";
}

} // namespace

class TestAppInstance : public QObject
{
    Q_OBJECT

    HttpServer m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_name;
    QString m_exe;
    std::vector<std::unique_ptr<QProcess>> m_processes;
    int m_barriers = 0;

    QString url(const QString &path) const { return m_server.url(path).toString(); }
    int count(const QByteArray &path) const { return int(m_server.requestsFor(path).size()); }

    QString path(const QString &name) const { return m_dir->filePath(name); }

    bool writeFile(const QString &file, const QByteArray &bytes)
    {
        QFile f(file);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }

    QByteArray readFile(const QString &file) const
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QProcess *start(const QStringList &arguments, const QString &workingDirectory = {})
    {
        auto process = std::make_unique<QProcess>();
        process->setProgram(m_exe);
        process->setArguments(arguments);
        process->setWorkingDirectory(workingDirectory.isEmpty() ? m_dir->path() : workingDirectory);
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), path(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("runtime")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process->setProcessEnvironment(env);
        process->start();
        QProcess *p = process.get();
        m_processes.push_back(std::move(process));
        return p->waitForStarted() ? p : nullptr;
    }

    // Waits without blocking this process's event loop: the server answers
    // meanwhile.
    static bool waitForExit(QProcess *p, int timeoutMs = StartTimeoutMs)
    {
        if (p->state() == QProcess::NotRunning)
            return true;
        QSignalSpy finished(p, &QProcess::finished);
        return finished.wait(timeoutMs) || p->state() == QProcess::NotRunning;
    }

    // Starts the first copy and waits until it runs: its own argument /ready
    // opens once its window is up.
    QProcess *startRunningCopy(const QStringList &extra = {})
    {
        QProcess *p = start(QStringList{url(QStringLiteral("/ready"))} + extra);
        if (!p)
            return nullptr;
        QTRY_VERIFY_WITH_TIMEOUT_NOFAIL(count("/ready") > 0 || p->state() == QProcess::NotRunning,
                                        StartTimeoutMs);
        return count("/ready") > 0 && p->state() == QProcess::Running ? p : nullptr;
    }

    // A later start that must hand over and end at once with status 0.
    bool handOver(const QStringList &arguments, const QString &workingDirectory = {})
    {
        QProcess *p = start(arguments, workingDirectory);
        if (!p || !waitForExit(p))
            return false;
        return p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0;
    }

    // Hand-overs are handled in order: once a later start's marker address
    // has been requested, whatever an earlier hand-over opened has been asked
    // for as well.
    bool barrier()
    {
        const QByteArray marker = "/barrier" + QByteArray::number(++m_barriers);
        if (!handOver({url(QString::fromLatin1(marker))}))
            return false;
        QTRY_VERIFY_WITH_TIMEOUT_NOFAIL(count(marker) == 1, RequestTimeoutMs);
        // The engine issues loads in the order they were started, but not
        // strictly: a moment for stragglers.
        QTest::qWait(300);
        return count(marker) == 1;
    }

    bool hasBandLayout() const
    {
        return readFile(path(QStringLiteral("vuduradeze.ini"))).contains("[cb0]");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        m_server.setHandler([](const HttpRequest &request, HttpResponse &response) {
            const QByteArray p = request.path.split('?').first();
            if (p.startsWith("/tab/")) {
                response.body = pingingPage(p.mid(5));
                return true;
            }
            if (p.startsWith("/alive/")) {
                response.contentType = "text/plain";
                response.body = "ok";
                return true;
            }
            response.body = "<html><head><title>page</title></head><body>" + p + "</body></html>";
            return true;
        });
        QVERIFY(QFile::exists(qEnvironmentVariable("VAREMBRA_TEST_BIN_DIR") + QStringLiteral("/rss-submitter")));
    }

    void init()
    {
        m_server.clearRequests();
        m_barriers = 0;
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        for (const char *dir : {"home", "config", "data", "cache", "runtime", "elsewhere"})
            QVERIFY(QDir(m_dir->path()).mkdir(QString::fromLatin1(dir)));
        QFile::setPermissions(path(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_name = QStringLiteral("rss-app-") + QUuid::createUuid().toString(QUuid::Id128).left(10);
        m_exe = path(m_name);
        QVERIFY(QFile::copy(qEnvironmentVariable("VAREMBRA_TEST_BIN_DIR") + QStringLiteral("/rss-submitter"), m_exe));
        QFile::setPermissions(m_exe, QFile::permissions(m_exe) | QFile::ExeOwner);
        // The program directory is the executable's: no home pages at start.
        QVERIFY(writeFile(path(QStringLiteral("vuduradeze.ini")), "[Internet Config]\r\nOption=0\r\n"));
    }

    void cleanup()
    {
        for (auto &p : m_processes) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(10000);
            }
        }
        m_processes.clear();
        TOneInstance::removeNames(m_name);
        m_dir.reset();
    }

    void laterStartOpensItsAddressesInTabsOfTheRunningCopy()
    {
        QProcess *first = startRunningCopy();
        QVERIFY(first);

        QVERIFY(handOver({url("/tab/a"), url("/tab/b"), url("/tab/c")}));
        QTRY_VERIFY_WITH_TIMEOUT(count("/tab/a") == 1 && count("/tab/b") == 1 && count("/tab/c") == 1,
                                 RequestTimeoutMs);
        // The later start ended without a window: a run of the main window
        // would have stored the band layout at its end.
        QVERIFY(!hasBandLayout());

        // Three tabs, not one tab navigated three times: all three pages
        // are still alive once the last one has loaded.
        m_server.clearRequests();
        QTRY_VERIFY_WITH_TIMEOUT(count("/alive/a") > 0 && count("/alive/b") > 0 && count("/alive/c") > 0,
                                 RequestTimeoutMs);

        // The first start's own argument opened once, although the window
        // came to the front again for the hand-over.
        m_server.clearRequests();
        QVERIFY(barrier());
        QCOMPARE(count("/ready"), 0);
        QCOMPARE(first->state(), QProcess::Running);
    }

    void firstStartOpensItsOwnArgumentsOnce()
    {
        // A shortcut given by a relative path, as a file manager may pass it.
        QVERIFY(writeFile(path(QStringLiteral("First.URL")),
                          "[InternetShortcut]\r\nURL=" + url("/own2").toUtf8() + "\r\n"));
        QProcess *first = startRunningCopy({url("/own1"), QStringLiteral("First.URL")});
        QVERIFY(first);
        QVERIFY(barrier());
        QCOMPARE(count("/ready"), 1);
        QCOMPARE(count("/own1"), 1);
        QCOMPARE(count("/own2"), 1);
    }

    void firstStartWithoutArgumentsOpensNothing()
    {
        QProcess *first = start({});
        QVERIFY(first);
        // Running once its hand-over socket exists; hand-overs sent before
        // its message loop runs wait for it.
        const QDir runtime(path(QStringLiteral("runtime")));
        QTRY_VERIFY_WITH_TIMEOUT(!runtime.entryList(QDir::System | QDir::NoDotAndDotDot).isEmpty()
                                     || first->state() == QProcess::NotRunning,
                                 StartTimeoutMs);
        QCOMPARE(first->state(), QProcess::Running);
        QVERIFY(barrier());
        QList<QByteArray> paths;
        for (const HttpRequest &r : m_server.requests()) {
            if (r.path != "/favicon.ico")
                paths.append(r.path);
        }
        QCOMPARE(paths, QList<QByteArray>{"/barrier1"});
    }

    void onlyTheFirstTenArgumentsAreHandedOver()
    {
        QVERIFY(startRunningCopy());
        QStringList arguments;
        for (int i = 0; i < 12; ++i)
            arguments.append(url(QStringLiteral("/p%1").arg(i)));
        QVERIFY(handOver(arguments));
        QVERIFY(barrier());
        for (int i = 0; i < 10; ++i)
            QVERIFY2(count("/p" + QByteArray::number(i)) == 1, qPrintable(QString::number(i)));
        QCOMPARE(count("/p10"), 0);
        QCOMPARE(count("/p11"), 0);
    }

    void laterStartWithoutArgumentsOpensNothing()
    {
        QVERIFY(startRunningCopy());
        m_server.clearRequests();
        QVERIFY(handOver({}));
        QVERIFY(barrier());
        // Only the marker of the barrier itself was asked for.
        QList<QByteArray> paths;
        for (const HttpRequest &r : m_server.requests()) {
            if (r.path != "/favicon.ico")
                paths.append(r.path);
        }
        QCOMPARE(paths, QList<QByteArray>{"/barrier1"});
    }

    void filesAndShortcutsAreResolved()
    {
        QVERIFY(startRunningCopy());
        QVERIFY(writeFile(path(QStringLiteral("News.URL")),
                          "[InternetShortcut]\r\nURL=" + url("/news").toUtf8() + "\r\n"));
        QVERIFY(writeFile(path(QStringLiteral("Empty.url")), "[InternetShortcut]\r\nIconIndex=0\r\n"));
        QVERIFY(writeFile(path(QStringLiteral("page.htm")),
                          localPageCalling(url("/from-htm"))));

        QVERIFY(handOver({path(QStringLiteral("News.URL"))}));
        QTRY_COMPARE_WITH_TIMEOUT(count("/news"), 1, RequestTimeoutMs);

        m_server.clearRequests();
        QVERIFY(handOver({path(QStringLiteral("Empty.url"))}));
        QVERIFY(barrier());
        QCOMPARE(m_server.requests().size() - count("/favicon.ico"), 1); // the marker alone

        QVERIFY(handOver({path(QStringLiteral("page.htm"))}));
        QTRY_COMPARE_WITH_TIMEOUT(count("/from-htm"), 1, RequestTimeoutMs);
    }

    void relativePathsOfALaterStartMeanItsOwnDirectory()
    {
        // The later start runs elsewhere; its relative paths name files
        // there, not in the running copy's directory.
        const QString elsewhere = path(QStringLiteral("elsewhere"));
        QVERIFY(writeFile(elsewhere + QStringLiteral("/Other.url"),
                          "[InternetShortcut]\r\nURL=" + url("/other").toUtf8() + "\r\n"));
        QVERIFY(writeFile(elsewhere + QStringLiteral("/local.htm"),
                          localPageCalling(url("/from-local"))));
        QVERIFY(startRunningCopy());
        QVERIFY(handOver({QStringLiteral("Other.url"), QStringLiteral("local.htm")}, elsewhere));
        QTRY_COMPARE_WITH_TIMEOUT(count("/other"), 1, RequestTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(count("/from-local"), 1, RequestTimeoutMs);
    }

    void runningCopyEndsQuietlyOnSigterm()
    {
        QProcess *first = startRunningCopy();
        QVERIFY(first);
        // A tab is open: an ordinary close would ask before closing it.
        QVERIFY(handOver({url("/tab/x")}));
        QTRY_COMPARE_WITH_TIMEOUT(count("/tab/x"), 1, RequestTimeoutMs);
        QVERIFY(!hasBandLayout());

        ::kill(pid_t(first->processId()), SIGTERM);
        QVERIFY(waitForExit(first));
        QCOMPARE(first->exitStatus(), QProcess::NormalExit);
        QCOMPARE(first->exitCode(), 0);
        // A normal end: the band layout was stored.
        QVERIFY(hasBandLayout());

        // The names are free again: the next start is the running copy.
        m_server.clearRequests();
        QVERIFY(startRunningCopy());
    }
};

VAREMBRA_TEST_MAIN(TestAppInstance)
#include "tst_appinstance.moc"
