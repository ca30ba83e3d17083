// The submission ledger must not slow the program down.
//
// startup_ratio: the time from the start of the program's process to its
// shown main window, with a ledger of 10,000 sites and 100,000 events
// against an empty ledger (the same 10,000-site list both times). Each start
// is a process of its own, runs alternate, the median of each is taken.
//
// report_ratio: the time to show the submission report's first screen
// against one plain query reading every row of the sites table.
//
//   ledger_bench              builds both ledgers, runs everything, prints
//                             "ledger sites=10000 events=100000 startup_ratio=R report_ratio=Q"
//   ledger_bench start DIR    one start in DIR (a data and a program folder): prints
//                             "at_us=N", the real time its window was shown
#include "app/ledgerreportwindow.h"
#include "app/mainwindow.h"
#include "browser/webengineenv.h"
#include "core/apppaths.h"
#include "core/runningflag.h"
#include "submit/ledger/ledger.h"

#include "benchpages.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QWindow>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <sys/time.h>

namespace {
constexpr int Sites = 10000;
constexpr int Events = 100000;
constexpr int Starts = 7;
constexpr int ReportRuns = 15;

QString siteAddress(int i)
{
    return QStringLiteral("http://directory%1.example/submit.php").arg(i);
}

// A folder with a program directory (settings, site list) and a data
// directory holding the ledger, full or empty.
bool prepare(const QString &root, bool full)
{
    QDir(root).mkpath(QStringLiteral("program"));
    QDir(root).mkpath(QStringLiteral("data/varembra-rss-submitter"));
    QFile settings(root + QStringLiteral("/program/vuduradeze.ini"));
    if (!settings.open(QIODevice::WriteOnly))
        return false;
    settings.write("[Internet Config]\r\nOption=0\r\n[PROGRAM]\r\nMaximized=0\r\n");
    settings.close();
    QFile list(root + QStringLiteral("/program/rsssites.dat"));
    if (!list.open(QIODevice::WriteOnly))
        return false;
    list.write("1\r\n");
    QStringList addresses;
    for (int i = 0; i < Sites; ++i) {
        addresses.append(siteAddress(i));
        list.write(siteAddress(i).toUtf8() + "\r\n");
    }
    list.close();
    Ledger ledger(root + QStringLiteral("/data/varembra-rss-submitter/ledger.sqlite"));
    if (!ledger.open())
        return false;
    if (!full)
        return true;
    ledger.syncSiteList(addresses);
    Ledger::Batch batch(ledger);
    for (int e = 0; e < Events; ++e) {
        const QString site = siteAddress(e % Sites);
        switch (e / Sites) {
        case 0:
            ledger.recordOpened(site, site);
            break;
        case 1:
        case 2:
            ledger.recordFilled(site, site, {QStringLiteral("rss_url"), QStringLiteral("email")});
            break;
        case 3:
            if (e % 3 == 0)
                ledger.recordSubmitted(site, site + QStringLiteral("?thanks"), QStringLiteral("Thank you"), QString());
            else
                ledger.recordLogin(site, site);
            break;
        case 4:
            if (e % 7 == 0)
                ledger.markListed(site);
            else
                ledger.setNote(site, QStringLiteral("note %1").arg(e));
            break;
        default: {
            SiteCheckRecord check;
            check.state = e % 5 == 0 ? ledgerstate::Gone : ledgerstate::Ready;
            check.httpStatus = e % 5 == 0 ? 404 : 200;
            check.signature = QString::number(e % 13);
            ledger.recordCheck(site, check);
            break;
        }
        }
    }
    return ledger.isWritable();
}

qint64 realtimeUs()
{
    timeval tv;
    gettimeofday(&tv, nullptr);
    return qint64(tv.tv_sec) * 1000000 + tv.tv_usec;
}

int runStart(int argc, char *argv[])
{
    const QString root = QString::fromLocal8Bit(argv[2]);
    qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/data")));
    webengineenv::prepareProcess();
    QApplication app(argc, argv);
    QDir::setCurrent(root + QStringLiteral("/program"));
    apppaths::setProgramDirectory(root + QStringLiteral("/program"));
    setRunningFlag(true);
    TfrmBrwMain window;
    window.LoadStartupSettings();
    window.applyInitialPlacement();
    window.show();
    // The moment the window is shown (the offscreen platform shows it at
    // once; a window system answers a moment later). The caller knows when
    // it started us.
    if (!window.windowHandle()->isExposed() && !QTest::qWaitForWindowExposed(&window))
        return 1;
    std::printf("at_us=%lld\n", static_cast<long long>(realtimeUs()));
    // Then the site list's states from the ledger.
    QListWidget *list = window.siteListBox();
    QElapsedTimer waited;
    waited.start();
    while (!(list->count() > 0 && !list->item(list->count() - 1)->icon().isNull())) {
        if (waited.elapsed() > 120000)
            return 1;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    std::printf("states_at_us=%lld\n", static_cast<long long>(realtimeUs()));
    std::fflush(stdout);
    return window.ledger() && window.ledger()->isOpen() ? 0 : 1;
}

struct Start
{
    double shownMs = -1;
    double statesMs = -1;
};

Start startOnce(const QString &program, const QString &root)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const qint64 started = realtimeUs();
    process.start(program, {QStringLiteral("start"), root});
    Start result;
    if (!process.waitForFinished(300000) || process.exitCode() != 0)
        return result;
    const QByteArray out = process.readAllStandardOutput();
    const auto field = [&](const QByteArray &name) {
        const int at = out.indexOf("\n" + name + "=") >= 0 ? out.indexOf("\n" + name + "=") + 1 : out.indexOf(name + "=");
        return (out.mid(at + name.size() + 1).split('\n').value(0).trimmed().toLongLong() - started) / 1000.0;
    };
    result.shownMs = field("at_us");
    result.statesMs = field("states_at_us");
    return result;
}

double reportFirstScreenMs(Ledger &ledger)
{
    QElapsedTimer timer;
    timer.start();
    {
        LedgerReportWindow report(&ledger);
        report.show();
        if (!QTest::qWaitForWindowExposed(&report))
            return -1;
        // The first screen is painted once its rows are there.
        report.view()->viewport()->repaint();
        QCoreApplication::processEvents();
    }
    return timer.nsecsElapsed() / 1e6;
}

double plainQueryMs(Ledger &ledger)
{
    QElapsedTimer timer;
    timer.start();
    QSqlQuery query(QSqlDatabase::database(ledger.connectionName()));
    query.setForwardOnly(true);
    query.exec(QStringLiteral("SELECT * FROM sites"));
    qint64 n = 0;
    while (query.next())
        n += query.value(0).toString().size();
    const double ms = timer.nsecsElapsed() / 1e6;
    return n > 0 ? ms : -1;
}
} // namespace

int main(int argc, char *argv[])
{
    if (argc >= 3 && qstrcmp(argv[1], "start") == 0)
        return runStart(argc, argv);
    if (argc >= 3 && qstrcmp(argv[1], "prepare") == 0) {
        QCoreApplication app(argc, argv);
        return prepare(QString::fromLocal8Bit(argv[2]), true) ? 0 : 1;
    }

    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QTemporaryDir fullDir;
    QTemporaryDir emptyDir;
    if (!prepare(fullDir.path(), true) || !prepare(emptyDir.path(), false)) {
        std::fprintf(stderr, "cannot build the ledgers\n");
        return 1;
    }
    // The empty ledger is kept empty: every start gets a fresh copy.
    QTemporaryDir emptyTemplate;
    const QString emptyLedger = emptyDir.path() + QStringLiteral("/data/varembra-rss-submitter/ledger.sqlite");
    QFile::copy(emptyLedger, emptyTemplate.filePath(QStringLiteral("ledger.sqlite")));

    const QString program = QCoreApplication::applicationFilePath();
    std::vector<double> full;
    std::vector<double> empty;
    std::vector<double> fullStates;
    std::vector<double> emptyStates;
    startOnce(program, fullDir.path()); // warms the disk cache and the engine's files
    for (int i = 0; i < Starts; ++i) {
        QFile::remove(emptyLedger);
        QFile::copy(emptyTemplate.filePath(QStringLiteral("ledger.sqlite")), emptyLedger);
        const Start e = startOnce(program, emptyDir.path());
        const Start f = startOnce(program, fullDir.path());
        if (e.shownMs < 0 || f.shownMs < 0) {
            std::fprintf(stderr, "a start failed\n");
            return 1;
        }
        empty.push_back(e.shownMs);
        full.push_back(f.shownMs);
        emptyStates.push_back(e.statesMs);
        fullStates.push_back(f.statesMs);
    }
    const double startupRatio = benchpages::median(full) / benchpages::median(empty);

    Ledger ledger(fullDir.path() + QStringLiteral("/data/varembra-rss-submitter/ledger.sqlite"));
    if (!ledger.open())
        return 1;
    std::vector<double> report;
    std::vector<double> plain;
    reportFirstScreenMs(ledger);
    for (int i = 0; i < ReportRuns; ++i) {
        report.push_back(reportFirstScreenMs(ledger));
        plain.push_back(plainQueryMs(ledger));
    }
    const double reportRatio = benchpages::median(report) / benchpages::median(plain);
    std::fprintf(stderr,
                 "window shown ms: full %.0f, empty %.0f; site states shown ms: full %.0f, empty %.0f; "
                 "report first screen %.2f ms, plain query %.2f ms\n",
                 benchpages::median(full), benchpages::median(empty), benchpages::median(fullStates),
                 benchpages::median(emptyStates), benchpages::median(report), benchpages::median(plain));
    std::printf("ledger sites=%d events=%d startup_ratio=%.2f report_ratio=%.2f\n", Sites, ledger.eventCount(),
                startupRatio, reportRatio);
    return 0;
}
