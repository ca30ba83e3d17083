// Memory of 20 open tabs: our tab manager against plain web views in a tab
// widget showing the same 20 pages. The program runs itself once per mode, so
// all are measured the same way: resident memory of the process and all its
// children (the engine's helper processes), read from /proc.
//
// Like our tabs, the baseline makes each new tab the current one (a view that
// was shown keeps its rendering memory when hidden); "bare-background" opens
// them behind the first tab and is printed for comparison.
//
//   tabs_memory        runs every mode and prints the comparison
//   tabs_memory MODE   MODE = ours, bare or bare-background: opens the tabs
//                      and prints "rss_kb=N pss_kb=M"
//   TABS_MEMORY_VERBOSE=1 lists each process.
#include "core/runningflag.h"
#include "browser/tabmanager.h"
#include "browser/webengineenv.h"
#include "browser/webprofile.h"
#include "browser/zktabsheet.h"
#include "ui/page95control.h"

#include "util/httpserver.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTabWidget>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <cstdio>
#include <unistd.h>

namespace {

constexpr int TabCount = 20;
constexpr int SettleMs = 3000;

struct Memory
{
    qint64 rssKb = 0;
    qint64 pssKb = 0;
};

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

// This process and every process descending from it.
Memory processTreeMemory(qint64 root)
{
    QHash<qint64, qint64> parentOf;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (isPid)
            parentOf.insert(pid, statusField(readProcFile(pid, "status"), "PPid:"));
    }
    Memory total;
    const bool verbose = qEnvironmentVariableIsSet("TABS_MEMORY_VERBOSE");
    for (auto it = parentOf.cbegin(); it != parentOf.cend(); ++it) {
        qint64 p = it.key();
        while (p > 1 && p != root)
            p = parentOf.value(p, 0);
        if (p != root)
            continue;
        total.rssKb += statusField(readProcFile(it.key(), "status"), "VmRSS:");
        total.pssKb += statusField(readProcFile(it.key(), "smaps_rollup"), "Pss:");
        if (verbose)
            std::fprintf(stderr, "pid %lld rss %lld pss %lld %s\n", it.key(),
                         statusField(readProcFile(it.key(), "status"), "VmRSS:"),
                         statusField(readProcFile(it.key(), "smaps_rollup"), "Pss:"),
                         readProcFile(it.key(), "cmdline").replace('\0', ' ').left(120).constData());
    }
    return total;
}

QByteArray pageBody(int i)
{
    return "<html><head><title>Page " + QByteArray::number(i) + "</title></head><body><h1>Directory "
        + QByteArray::number(i)
        + "</h1><form><input name='url'><input name='email'><input type='checkbox'>"
          "<input type='submit'></form><p>Some text of a small directory page.</p></body></html>";
}

int measure(bool ours, bool foreground)
{
    HttpServer server;
    if (!server.start())
        return 2;
    for (int i = 0; i < TabCount; ++i)
        server.setPage("/p" + QByteArray::number(i), pageBody(i));

    QWebEngineProfile *profile = webprofile::createOffTheRecordProfile(qApp);
    webprofile::setProfileForTesting(profile);

    QWidget window;
    window.resize(1000, 700);
    std::function<bool()> allLoaded;
    std::unique_ptr<TabManager> tabs;
    QList<QWebEngineView *> views;
    int finished = 0;

    if (ours) {
        auto *pc = new TPage95Control(&window);
        pc->resize(window.size());
        tabs = std::make_unique<TabManager>(pc);
        tabs->setModifierSource([] { return Qt::KeyboardModifiers(); });
        window.show();
        for (int i = 0; i < TabCount; ++i)
            tabs->OpenUrl(server.url("/p" + QByteArray::number(i)).toString());
        allLoaded = [&] {
            if (tabs->tabCount() < TabCount)
                return false;
            for (int i = 0; i < TabCount; ++i) {
                if (tabs->tabAt(i)->Title().isEmpty() || tabs->tabAt(i)->Busy())
                    return false;
            }
            return true;
        };
    } else {
        auto *tabWidget = new QTabWidget(&window);
        tabWidget->resize(window.size());
        window.show();
        for (int i = 0; i < TabCount; ++i) {
            auto *view = new QWebEngineView(tabWidget);
            auto *page = new QWebEnginePage(profile, view);
            view->setPage(page);
            QObject::connect(page, &QWebEnginePage::loadFinished, page, [&finished] { ++finished; });
            tabWidget->addTab(view, QString());
            if (foreground)
                tabWidget->setCurrentWidget(view);
            view->load(server.url("/p" + QByteArray::number(i)));
            views.append(view);
        }
        allLoaded = [&] { return finished >= TabCount; };
    }

    QElapsedTimer timer;
    timer.start();
    while (!allLoaded() && timer.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!allLoaded()) {
        std::fprintf(stderr, "pages did not load\n");
        return 3;
    }
    // Let the engine settle (renderers finish, caches fill) before reading.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < SettleMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    const Memory memory = processTreeMemory(::getpid());
    std::printf("rss_kb=%lld pss_kb=%lld\n", memory.rssKb, memory.pssKb);
    std::fflush(stdout);
    tabs.reset();
    qDeleteAll(views);
    webprofile::setProfileForTesting(nullptr);
    return 0;
}

// Runs this program in `mode` and reads its figures; zeros on failure.
Memory runMode(const QString &mode)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), {mode});
    if (!process.waitForFinished(300000) || process.exitCode() != 0)
        return {};
    Memory memory;
    for (const QByteArray &field : process.readAllStandardOutput().trimmed().split(' ')) {
        if (field.startsWith("rss_kb="))
            memory.rssKb = field.mid(7).toLongLong();
        else if (field.startsWith("pss_kb="))
            memory.pssKb = field.mid(7).toLongLong();
    }
    return memory;
}

} // namespace

int main(int argc, char *argv[])
{
    webengineenv::prepareProcess();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == QLatin1String("ours") || mode == QLatin1String("bare") || mode == QLatin1String("bare-background"))
        return measure(mode == QLatin1String("ours"), mode != QLatin1String("bare-background"));

    // Two rounds, alternating, keeping each mode's smaller figure: a slow
    // start of one helper process then does not decide the outcome.
    const QStringList modes = {QStringLiteral("ours"), QStringLiteral("bare"), QStringLiteral("bare-background")};
    QList<Memory> best(modes.size());
    for (int round = 0; round < 2; ++round) {
        for (int m = 0; m < modes.size(); ++m) {
            const Memory memory = runMode(modes[m]);
            if (memory.rssKb == 0) {
                std::fprintf(stderr, "the %s run failed\n", qPrintable(modes[m]));
                return 1;
            }
            if (best[m].rssKb == 0 || memory.rssKb < best[m].rssKb)
                best[m] = memory;
        }
    }
    const auto mb = [](qint64 kb) { return kb / 1024.0; };
    const auto ratio = [](qint64 a, qint64 b) { return b > 0 ? double(a) / b : 0.0; };
    std::printf("tabs=%d ours_mb=%.1f bare_mb=%.1f ratio=%.2f\n", TabCount, mb(best[0].rssKb),
                mb(best[1].rssKb), ratio(best[0].rssKb, best[1].rssKb));
    std::printf("pss: ours_mb=%.1f bare_mb=%.1f ratio=%.2f\n", mb(best[0].pssKb), mb(best[1].pssKb),
                ratio(best[0].pssKb, best[1].pssKb));
    std::printf("background baseline: bare_mb=%.1f ratio=%.2f (pss bare_mb=%.1f ratio=%.2f)\n",
                mb(best[2].rssKb), ratio(best[0].rssKb, best[2].rssKb), mb(best[2].pssKb),
                ratio(best[0].pssKb, best[2].pssKb));
    return 0;
}
