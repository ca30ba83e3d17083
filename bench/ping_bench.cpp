// ping_bench: "rss-submitter ping --jobs 10" against 50 local XML-RPC ping
// services on 50 ports, each answering after 500 ms. Ten at a time, the
// services alone take 5 rounds of 500 ms = 2.5 s: that is the floor the
// whole run (process start, feed read, ledger, pings) is measured against.
// Prints:
//   ping servers=50 jobs=10 ms=X limit_ms=2500 ratio=R
// where R = X / 2500 (the target is R <= 1.3).

#include "util/pingserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <vector>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    constexpr int Servers = 50;
    constexpr int Jobs = 10;
    constexpr int DelayMs = 500;
    constexpr int LimitMs = (Servers / Jobs) * DelayMs;

    QTemporaryDir dir;
    std::vector<std::unique_ptr<HttpServer>> services;
    QByteArray list = "1\r\n";
    for (int i = 0; i < Servers; ++i) {
        services.push_back(std::make_unique<HttpServer>());
        if (!services.back()->start()) {
            std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
            return 1;
        }
        makePingService(*services.back(), PingServerMode::Accept, DelayMs);
        list += services.back()->url(QStringLiteral("/RPC2")).toEncoded() + "\r\n";
    }
    HttpServer feed;
    feed.start();
    feed.setPage("/feed.xml", "<rss version='2.0'><channel><title>Bench</title><link>http://bench.test/</link>"
                              "<item/></channel></rss>", "application/rss+xml");

    // A copy of the program: its folder holds rssetup.ini and is the working
    // directory (pingservers.dat); HOME and XDG folders keep the ledger apart.
    const QString program = dir.filePath(QStringLiteral("rss-submitter"));
    QFile::copy(QStringLiteral(RSS_SUBMITTER_PATH), program);
    auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    if (!write(QStringLiteral("pingservers.dat"), list)
        || !write(QStringLiteral("rssetup.ini"), "[RSS]\r\nURL=" + feed.url(QStringLiteral("/feed.xml")).toEncoded() + "\r\n")) {
        std::fprintf(stderr, "cannot write the scratch files\n");
        return 1;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
        const QString path = dir.filePath(QString::fromLatin1(name).toLower());
        QDir().mkpath(path);
        env.insert(QString::fromLatin1(name), path);
    }

    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(dir.path());
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    process.start(program, {QStringLiteral("ping"), QStringLiteral("--jobs"), QString::number(Jobs)});
    loop.exec();
    const qint64 ms = timer.elapsed();

    const QJsonArray results = QJsonDocument::fromJson(process.readAllStandardOutput()).object().value("services").toArray();
    int ok = 0;
    for (const QJsonValue &r : results)
        ok += r.toObject().value("result").toString() == QLatin1String("ok");
    if (process.state() != QProcess::NotRunning || process.exitCode() != 0 || ok != Servers) {
        std::fprintf(stderr, "the run failed: exit %d, %d of %d services ok\n%s\n", process.exitCode(), ok, Servers,
                     process.readAllStandardError().constData());
        process.kill();
        return 1;
    }
    std::printf("ping servers=%d jobs=%d ms=%lld limit_ms=%d ratio=%.2f\n", Servers, Jobs, static_cast<long long>(ms),
                LimitMs, double(ms) / LimitMs);
    return 0;
}
