// fill_bench: cost of one snapshot-plus-apply run (PageAutomation) that
// writes every text field of a page, against the floor: one hand-written
// script doing the same work in one call (the body-text test and the same
// writes through the same setter and events). Each measurement runs on a
// freshly loaded page; the two kinds alternate. Prints medians per size:
//   inputs=N ours_ms=X floor_ms=Y ratio=R
// Optional argument: the number of runs of each kind per size (default 7);
// FILL_BENCH_SAMPLES=1 also prints every sample.

#include "submit/webpagedocument.h"
#include "util/httpserver.h"

#include "benchpages.h"
#include "util/webutil.h"
#include "browser/webengineenv.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QTimer>
#include <QJsonDocument>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const QString kValue = QStringLiteral("http://feeds.example.org/varembra/rss.xml");

QByteArray pageWithInputs(int count)
{
    return benchpages::pageWithInputs(count, "f");
}

QString floorScript()
{
    return benchpages::floorScript(kValue);
}

// What the fill routine does to a page of text fields, over the interface.
void fillEveryTextField(MemoryDocument &document)
{
    if (document.bodyTextLength() <= 3)
        return;
    const int n = document.elementCount();
    for (int i = 0; i < n; ++i) {
        PageElement *element = document.element(i);
        if (element->isInput() && element->type().toUpper() == QLatin1String("TEXT"))
            element->setValue(kValue);
    }
}

double timeOurs(QWebEnginePage &page, int expected)
{
    QEventLoop loop;
    PageAutomation::Outcome outcome;
    QElapsedTimer timer;
    timer.start();
    PageAutomation::run(&page, fillEveryTextField, [&](const PageAutomation::Outcome &o) {
        outcome = o;
        loop.quit();
    });
    loop.exec();
    const double ms = timer.nsecsElapsed() / 1e6;
    if (!outcome.ok || outcome.opsApplied != expected)
        std::fprintf(stderr, "ours: ok=%d applied=%d error=%s\n", outcome.ok, outcome.opsApplied,
                     qPrintable(outcome.error));
    return ms;
}

double timeFloor(QWebEnginePage &page, int expected)
{
    QEventLoop loop;
    QVariant result;
    const QString script = floorScript();
    QElapsedTimer timer;
    timer.start();
    page.runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant &v) {
        result = v;
        loop.quit();
    });
    loop.exec();
    const double ms = timer.nsecsElapsed() / 1e6;
    if (result.toInt() != expected)
        std::fprintf(stderr, "floor: wrote %d\n", result.toInt());
    return ms;
}

// Lets the renderer finish what follows a load (first layout and paint)
// before a measurement, so that neither kind is charged for it.
void settle()
{
    QEventLoop loop;
    QTimer::singleShot(300, &loop, &QEventLoop::quit);
    loop.exec();
}

using benchpages::median;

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

    for (int count : { 10, 1000, 10000 }) {
        const QByteArray path = "/inputs" + QByteArray::number(count);
        server.setPage(path, pageWithInputs(count));
        std::vector<double> ours, floor;
        // One unmeasured round of each warms up the renderer and the caches.
        for (int i = -1; i < runs; ++i) {
            if (!webutil::loadSync(page, server.url(QString::fromLatin1(path)))) {
                std::fprintf(stderr, "page did not load\n");
                return 1;
            }
            settle();
            const double a = timeOurs(page, count);
            if (!webutil::loadSync(page, server.url(QString::fromLatin1(path)))) {
                std::fprintf(stderr, "page did not load\n");
                return 1;
            }
            settle();
            const double b = timeFloor(page, count);
            if (i >= 0) {
                ours.push_back(a);
                floor.push_back(b);
            }
        }
        if (qEnvironmentVariableIsSet("FILL_BENCH_SAMPLES")) {
            for (size_t i = 0; i < ours.size(); ++i)
                std::printf("  sample ours=%.1f floor=%.1f\n", ours[i], floor[i]);
        }
        const double o = median(ours), f = median(floor);
        std::printf("inputs=%d ours_ms=%.2f floor_ms=%.2f ratio=%.2f\n", count, o, f, f > 0 ? o / f : 0.0);
        std::fflush(stdout);
    }
    return 0;
}
