// The site check's speed with parallel pages, and its memory.
//
// 200 directory pages on local servers that answer each request after
// 300 ms are checked by the real command ("rss-submitter check-sites"), once
// with --jobs 1 and once with --jobs 8; the first run is the baseline of the
// second. The peak resident memory of the command and every process it
// starts (the engine's helper and renderer processes) is sampled from /proc
// while it runs. Prints:
//
//   check sites=200 jobs1_ms=X jobs8_ms=Y speedup=S peak_rss_mb=M
//
// (speedup = X / Y; peak_rss_mb over both runs). CHECK_BENCH_SITES=N checks
// N sites instead, to see that the memory follows the jobs, not the sites.

#include "util/httpserver.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kDelayMs = 300;
// Sites are spread over several servers, as real directories are over
// hosts: the engine opens at most six connections to one host and port.
constexpr int kServers = 16;
constexpr int kSampleMs = 50;

qint64 statusField(const QByteArray &text, const QByteArray &field)
{
    for (const QByteArray &line : text.split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

QByteArray readProcFile(qint64 pid, const char *name)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Resident memory of `root` and every process descending from it, in kB.
qint64 processTreeRssKb(qint64 root)
{
    QHash<qint64, qint64> parentOf;
    QHash<qint64, qint64> rss;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        const QByteArray status = readProcFile(pid, "status");
        parentOf.insert(pid, statusField(status, "PPid:"));
        rss.insert(pid, statusField(status, "VmRSS:"));
    }
    qint64 total = 0;
    for (auto it = parentOf.cbegin(); it != parentOf.cend(); ++it) {
        qint64 p = it.key();
        while (p > 1 && p != root)
            p = parentOf.value(p, 0);
        if (p == root)
            total += rss.value(it.key());
    }
    return total;
}

QByteArray pageBody(int i)
{
    return "<html><head><title>Directory " + QByteArray::number(i) + "</title></head><body><h1>Directory "
        + QByteArray::number(i)
        + "</h1><p>Add your feed.</p><form action='/add' method='post'><input name='rss_url'>"
          "<input name='email'><input name='category'><input type='checkbox' name='agree'>"
          "<input type='submit' name='go' value='Add'></form></body></html>";
}

struct Run
{
    qint64 ms = -1;
    qint64 peakKb = 0;
    int sites = 0;
};

// Runs the command on the list and waits for it in the event loop (the
// servers answer from this same loop), sampling its memory.
Run runCheck(const QString &program, const QString &list, int jobs, const QTemporaryDir &home)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const QString dir = home.filePath(QString::fromLatin1(name).toLower());
        QDir().mkpath(dir);
        env.insert(QString::fromLatin1(name), dir);
    }
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(home.path());
    Run run;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        if (process.processId() > 0)
            run.peakKb = qMax(run.peakKb, processTreeRssKb(process.processId()));
    });
    QElapsedTimer clock;
    clock.start();
    process.start(program, {QStringLiteral("check-sites"), list, QStringLiteral("--jobs"), QString::number(jobs),
                            QStringLiteral("--timeout"), QStringLiteral("60")});
    if (!process.waitForStarted(30000))
        return run;
    sampler.start(kSampleMs);
    while (process.state() != QProcess::NotRunning)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    run.ms = clock.elapsed();
    sampler.stop();
    const QByteArray out = process.readAllStandardOutput();
    run.sites = int(out.count("\"state\":\"ready\""));
    if (process.exitCode() != 0)
        std::fprintf(stderr, "check-sites ended with %d: %s\n", process.exitCode(),
                     process.readAllStandardError().constData());
    return run;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int sites = qEnvironmentVariableIsSet("CHECK_BENCH_SITES") ? qEnvironmentVariableIntValue("CHECK_BENCH_SITES")
                                                                      : 200;
    std::vector<std::unique_ptr<HttpServer>> servers;
    for (int s = 0; s < kServers; ++s) {
        auto server = std::make_unique<HttpServer>();
        if (!server->start()) {
            std::fprintf(stderr, "no server\n");
            return 1;
        }
        server->setHandler([](const HttpRequest &request, HttpResponse &response) {
            const QByteArray path = request.path.split('?').first();
            response.delayMs = kDelayMs;
            if (path.startsWith("/site")) {
                response.body = pageBody(path.mid(5).toInt());
            } else {
                response.status = 404;
                response.body.clear();
            }
            return true;
        });
        servers.push_back(std::move(server));
    }
    QTemporaryDir home;
    QStringList lines{QStringLiteral("12")};
    for (int i = 0; i < sites; ++i)
        lines.append(servers[i % kServers]->url(QStringLiteral("/site%1").arg(i)).toString());
    const QString list = home.filePath(QStringLiteral("sites.dat"));
    QFile file(list);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
    file.close();

    const QString program = QStringLiteral(RSS_SUBMITTER_PATH);
    const Run one = runCheck(program, list, 1, home);
    const Run eight = runCheck(program, list, 8, home);
    if (one.ms <= 0 || eight.ms <= 0 || one.sites != sites || eight.sites != sites) {
        std::fprintf(stderr, "a run failed: %d and %d of %d sites ready\n", one.sites, eight.sites, sites);
        return 1;
    }
    std::printf("check sites=%d jobs1_ms=%lld jobs8_ms=%lld speedup=%.2f peak_rss_mb=%.1f\n", sites, one.ms,
                eight.ms, double(one.ms) / double(eight.ms), double(qMax(one.peakKb, eight.peakKb)) / 1024.0);
    std::fprintf(stderr, "peak_rss_mb jobs1=%.1f jobs8=%.1f\n", one.peakKb / 1024.0, eight.peakKb / 1024.0);
    return 0;
}
