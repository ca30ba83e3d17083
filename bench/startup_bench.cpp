// Start-up: from starting the process to its home page having finished
// loading in the window, for the program (home page from its settings) and
// for a bare program that shows one QWebEngineView loading the same local
// page (this benchmark started with --bare). The page tells a local server
// when its load event fires. Seven runs of each, alternating, after one
// untimed run of each; prints the medians:
//
//   startup ours_ms=X bare_ms=Y ratio=R
//
// Run with QT_QPA_PLATFORM=offscreen (the default here) or on a display.

#include "benchpages.h"
#include "browser/webengineenv.h"
#include "util/httpserver.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineView>

#include <csignal>
#include <cstdio>

namespace {

constexpr int kRuns = 7;
constexpr int kTimeoutMs = 120000;

const QByteArray kHomePage = "<!DOCTYPE html><html><head><title>Home</title></head><body>"
                             "<h1>My feed</h1><p>Start page of the start-up benchmark.</p>"
                             "<script>window.addEventListener('load', function () {"
                             " var r = new XMLHttpRequest(); r.open('GET', '/loaded'); r.send(); });</script>"
                             "</body></html>";

int runBare(int argc, char *argv[], const QString &url)
{
    webengineenv::prepareProcess();
    QApplication app(argc, argv);
    QWebEngineView view;
    view.resize(1000, 700);
    view.load(QUrl(url));
    view.show();
    return app.exec();
}

class Bench
{
public:
    bool prepare()
    {
        if (!m_dir.isValid() || !m_server.start())
            return false;
        m_server.setPage("/home", kHomePage);
        m_server.setPage("/loaded", "ok");
        // The program in a folder of its own: that folder is its program
        // directory, with settings that open the home page at every start.
        const QString built = QCoreApplication::applicationDirPath() + QStringLiteral("/../rss-submitter");
        m_program = m_dir.filePath(QStringLiteral("rss-submitter"));
        if (!QFile::copy(built, m_program))
            return false;
        QFile ini(m_dir.filePath(QStringLiteral("vuduradeze.ini")));
        if (!ini.open(QIODevice::WriteOnly))
            return false;
        ini.write("[Internet Config]\r\nOption=1\r\n[MstURL]\r\nhome1=" + m_server.url("/home").toEncoded()
                  + "\r\n[PROGRAM]\r\nMaximized=0\r\nWidth=1000\r\nHeight=700\r\n");
        return true;
    }

    // Milliseconds from the start of the process to the page's load event;
    // negative on failure.
    double measure(const QString &program, const QStringList &arguments)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            const QString dir = m_dir.filePath(QStringLiteral("home/") + QString::fromLatin1(name).toLower());
            QDir().mkpath(dir);
            QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            env.insert(QString::fromLatin1(name), dir);
        }
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(m_dir.path());
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);

        QEventLoop loop;
        double elapsed = -1;
        QElapsedTimer clock;
        QObject::connect(&m_server, &HttpServer::requestReceived, &loop, [&](const HttpRequest &request) {
            if (request.path == "/loaded") {
                elapsed = double(clock.nsecsElapsed()) / 1e6;
                loop.quit();
            }
        });
        QTimer::singleShot(kTimeoutMs, &loop, &QEventLoop::quit);
        clock.start();
        process.start(program, arguments);
        loop.exec();
        QObject::disconnect(&m_server, &HttpServer::requestReceived, &loop, nullptr);

        // The program ends quietly on SIGTERM; the bare one just ends.
        ::kill(pid_t(process.processId()), SIGTERM);
        if (!process.waitForFinished(30000)) {
            process.kill();
            process.waitForFinished();
        }
        return elapsed;
    }

    double ours() { return measure(m_program, {}); }
    double bare()
    {
        return measure(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--bare"), m_server.url("/home").toString()});
    }

private:
    QTemporaryDir m_dir;
    HttpServer m_server;
    QString m_program;
};

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3 && qstrcmp(argv[1], "--bare") == 0)
        return runBare(argc, argv, QString::fromLocal8Bit(argv[2]));

    QCoreApplication app(argc, argv);
    Bench bench;
    if (!bench.prepare()) {
        std::fprintf(stderr, "startup_bench: cannot prepare (is rss-submitter built beside bench/?)\n");
        return 1;
    }
    // One untimed run of each: files in the page cache, profile folders made.
    if (bench.ours() < 0 || bench.bare() < 0) {
        std::fprintf(stderr, "startup_bench: a start did not load its page\n");
        return 1;
    }
    std::vector<double> ours, bare;
    for (int i = 0; i < kRuns; ++i) {
        ours.push_back(bench.ours());
        bare.push_back(bench.bare());
        if (ours.back() < 0 || bare.back() < 0) {
            std::fprintf(stderr, "startup_bench: a start did not load its page\n");
            return 1;
        }
    }
    const double o = benchpages::median(ours), b = benchpages::median(bare);
    std::printf("startup ours_ms=%.0f bare_ms=%.0f ratio=%.2f\n", o, b, o / b);
    return 0;
}
