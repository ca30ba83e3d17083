// load_to_filled: from "the page has finished loading" to "its fields are
// filled" along the path every tab takes (ProcessWebPage: snapshot,
// ProcessPage with FillFormFields, apply, result back in the event loop),
// against the floor: one hand-written script call doing the body-text test
// and the same writes (setter, then input and change events). Each
// measurement starts at loadFinished of a freshly loaded page, with no
// settling time, the two kinds alternating. Prints medians per size:
//   load_to_filled inputs=N ours_ms=X floor_ms=Y ratio=R
// and the same for the smart matcher on a form of N labelled fields, against
// one hand-written script that reads each label and writes its value:
//   smart inputs=N ours_ms=X floor_ms=Y ratio=R
// Optional argument: the number of runs of each kind per size (default 7).

#include "browser/webengineenv.h"
#include "submit/pageprocessor.h"
#include "util/httpserver.h"

#include "benchpages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const QString kFeedUrl = QStringLiteral("http://feeds.example.org/varembra/rss.xml");

QByteArray pageWithInputs(int count)
{
    return benchpages::pageWithInputs(count, "rss_url_");
}

QString floorScript()
{
    return benchpages::floorScript(kFeedUrl);
}

// Loads `url` and, the moment the load has finished, starts `work`, which
// calls its argument when the fields are filled. Returns the milliseconds
// from load finished to filled, or -1.
double loadThenTime(QWebEnginePage &page, const QUrl &url,
                    const std::function<void(std::function<void()>)> &work)
{
    QEventLoop loop;
    QElapsedTimer timer;
    double ms = -1;
    bool failed = false;
    auto connection = QObject::connect(&page, &QWebEnginePage::loadFinished, &loop, [&](bool ok) {
        if (!ok) {
            failed = true;
            loop.quit();
            return;
        }
        timer.start();
        work([&] {
            ms = timer.nsecsElapsed() / 1e6;
            loop.quit();
        });
    });
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    page.load(url);
    loop.exec();
    QObject::disconnect(connection);
    return failed ? -1 : ms;
}

using benchpages::median;

bool benchSmart(QWebEnginePage &page, HttpServer &server, QObject &receiver, int runs)
{
    ProcessContext context;
    FeedInfo &feed = context.feed;
    feed.SmartFill = true;
    feed.Url = kFeedUrl;
    feed.EMail = QStringLiteral("owner@example.org");
    feed.Title = QStringLiteral("Varembra notes");
    feed.SiteUrl = QStringLiteral("http://example.org/");
    feed.Description = QStringLiteral("Notes on feeds and their directories.");
    feed.Tags = QStringLiteral("feeds, notes");
    feed.Owner = QStringLiteral("Ada Wren");
    const std::vector<benchpages::LabelledValue> labels = {
        {"RSS feed URL", feed.Url},       {"Your e-mail", feed.EMail}, {"Feed title", feed.Title},
        {"Website", feed.SiteUrl},        {"Description", feed.Description},
        {"Tags", feed.Tags},              {"Your name", feed.Owner},
    };
    const int count = 1000;
    server.setPage("/labelled", benchpages::labelledPage(count, labels));
    const QUrl url = server.url(QStringLiteral("/labelled"));
    const QString floor = benchpages::labelledFloorScript(labels);
    std::vector<double> ours, floors;
    for (int i = -1; i < runs; ++i) {
        int written = 0;
        const double a = loadThenTime(page, url, [&](std::function<void()> filled) {
            ProcessWebPage(&page, QString(), context, &receiver, [&written, filled](const PageRunResult &run) {
                if (run.process.error)
                    std::fprintf(stderr, "smart: %s\n", qPrintable(*run.process.error));
                written = int(run.process.fill.written.size());
                filled();
            });
        });
        int floorWritten = 0;
        const double b = loadThenTime(page, url, [&](std::function<void()> filled) {
            page.runJavaScript(floor, QWebEngineScript::ApplicationWorld, [&floorWritten, filled](const QVariant &v) {
                floorWritten = v.toInt();
                filled();
            });
        });
        if (a < 0 || b < 0 || written != count || floorWritten != count) {
            std::fprintf(stderr, "smart run failed: ours=%.1f floor=%.1f written=%d floor written=%d\n", a, b, written,
                         floorWritten);
            return false;
        }
        if (i >= 0) {
            ours.push_back(a);
            floors.push_back(b);
        }
    }
    const double o = median(ours), f = median(floors);
    std::printf("smart inputs=%d ours_ms=%.2f floor_ms=%.2f ratio=%.2f\n", count, o, f, f > 0 ? o / f : 0.0);
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    webengineenv::prepareProcess();
    QApplication app(argc, argv);
    const int runs = argc > 1 ? qMax(1, atoi(argv[1])) : 7;

    HttpServer server;
    if (!server.start()) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
        return 1;
    }
    QWebEngineProfile profile; // off the record
    QWebEnginePage page(&profile);
    QObject receiver;
    ProcessContext context;
    context.feed.Url = kFeedUrl;
    const QString floor = floorScript();

    for (int count : { 10, 1000, 10000 }) {
        const QByteArray path = "/inputs" + QByteArray::number(count);
        server.setPage(path, pageWithInputs(count));
        const QUrl url = server.url(QString::fromLatin1(path));
        std::vector<double> ours, floors;
        // One unmeasured round of each warms up the renderer and the caches.
        for (int i = -1; i < runs; ++i) {
            int changed = 0;
            const double a = loadThenTime(page, url, [&](std::function<void()> filled) {
                ProcessWebPage(&page, QString(), context, &receiver, [&changed, filled](const PageRunResult &run) {
                    if (run.process.error)
                        std::fprintf(stderr, "ours: %s\n", qPrintable(*run.process.error));
                    changed = run.process.processedDocuments.size();
                    filled();
                });
            });
            int written = 0;
            const double b = loadThenTime(page, url, [&](std::function<void()> filled) {
                page.runJavaScript(floor, QWebEngineScript::ApplicationWorld, [&written, filled](const QVariant &v) {
                    written = v.toInt();
                    filled();
                });
            });
            if (a < 0 || b < 0 || changed != 1 || written != count) {
                std::fprintf(stderr, "run failed: ours=%.1f floor=%.1f processed=%d written=%d\n", a, b, changed, written);
                return 1;
            }
            if (i >= 0) {
                ours.push_back(a);
                floors.push_back(b);
            }
        }
        const double o = median(ours), f = median(floors);
        std::printf("load_to_filled inputs=%d ours_ms=%.2f floor_ms=%.2f ratio=%.2f\n", count, o, f, f > 0 ? o / f : 0.0);
        std::fflush(stdout);
    }
    return benchSmart(page, server, receiver, runs) ? 0 : 1;
}
