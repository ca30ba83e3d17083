/*
 * Implements the check-sites command: parsing its arguments into CheckSitesOptions, reading the
 * addresses from a site list, and running SiteChecker without a window. runCheckSitesCommand
 * parses the arguments and reads the list before it creates the QApplication, so help, bad
 * arguments and an unreadable list end before the web engine is prepared. Each result is recorded
 * in the ledger and stored at its list index as it arrives. Once the event loop ends, the
 * collected results are printed as one JSON line or as CSV.
 */
#include "app/commands/checksitescommand.h"

#include "browser/webengineenv.h"
#include "core/appinfo.h"
#include "core/apppaths.h"
#include "submit/check/checkledger.h"
#include "submit/check/checkreport.h"
#include "submit/check/sitechecker.h"
#include "submit/ledger/ledger.h"
#include "submit/setupunit.h"
#include "submit/sitelist.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLoggingCategory>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

// Upper bound for --jobs; 0 and 65 are both refused.
constexpr int kMaxJobs = 64;
// One day in seconds, the largest --timeout accepted.
constexpr double kMaxTimeoutSeconds = 24 * 60 * 60;

// Flushes after each write, so progress lines and results appear as soon as they are written.
void writeOut(FILE *stream, const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

QString checkSitesUsage()
{
    return QStringLiteral(
        "Usage: rss-submitter check-sites [FILE] [--jobs N] [--timeout SECONDS] [--format json|csv]\n"
        "                                [--no-ledger] [--smart]\n"
        "Checks every site of the site list FILE (the program's rsssites.dat by default) without\n"
        "writing into any page, and prints what it found as JSON (or CSV).\n"
        "  --jobs N           pages loading at once (default 4)\n"
        "  --timeout SECONDS  how long each site may take to answer (default 30)\n"
        "  --format json|csv  the output's format (default json)\n"
        "  --no-ledger        neither read nor write the submission ledger\n"
        "  --smart            what would be filled by the smart matcher (fields read by their\n"
        "                     labels), whatever the RSS feeds dialog chose\n"
        "  -h, --help         this help\n"
        "Exit codes: 0 the check ran, 2 bad arguments, 3 the site list cannot be read.\n");
}

ParsedCheckSitesArguments parseCheckSitesArguments(const QStringList &arguments, const QString &currentDirectory)
{
    ParsedCheckSitesArguments parsed;
    QCommandLineParser parser;
    // In this mode a single-dash word such as -jobs 4 is read as --jobs 4.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption jobs(QStringLiteral("jobs"), QString(), QStringLiteral("N"));
    const QCommandLineOption timeout(QStringLiteral("timeout"), QString(), QStringLiteral("SECONDS"));
    const QCommandLineOption format(QStringLiteral("format"), QString(), QStringLiteral("FORMAT"));
    const QCommandLineOption noLedger(QStringLiteral("no-ledger"));
    const QCommandLineOption smart(QStringLiteral("smart"));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOptions({jobs, timeout, format, noLedger, smart, help});
    // The parser takes the first element as the program name, so a placeholder goes in front of
    // the real arguments.
    if (!parser.parse(QStringList{QStringLiteral("check-sites")} + arguments)) {
        parsed.error = parser.errorText();
        return parsed;
    }
    if (parser.isSet(help)) {
        parsed.help = true;
        return parsed;
    }
    CheckSitesOptions options;
    // A repeated option such as --jobs 2 --jobs 3 is an error rather than one value winning; the
    // message uses the option's first name, e.g. --jobs.
    for (const QCommandLineOption *single : {&jobs, &timeout, &format}) {
        if (parser.values(*single).size() > 1) {
            parsed.error = QStringLiteral("Option --%1 may be given only once.").arg(single->names().first());
            return parsed;
        }
    }
    if (parser.isSet(jobs)) {
        bool ok = false;
        const int n = parser.value(jobs).toInt(&ok);
        if (!ok || n < 1 || n > kMaxJobs) {
            parsed.error = QStringLiteral("--jobs must be a whole number from 1 to %1.").arg(kMaxJobs);
            return parsed;
        }
        options.jobs = n;
    }
    if (parser.isSet(timeout)) {
        bool ok = false;
        const double seconds = parser.value(timeout).toDouble(&ok);
        // The negated comparison also refuses NaN, which fails every comparison.
        if (!ok || !(seconds > 0) || seconds > kMaxTimeoutSeconds) {
            parsed.error = QStringLiteral("--timeout must be a number of seconds greater than 0.");
            return parsed;
        }
        // Converts to milliseconds: 0.5 gives 500, and 0.0004 rounds to 0 and is raised to 1.
        options.timeoutMs = qMax(1, qRound(seconds * 1000));
    }
    if (parser.isSet(format)) {
        const QString value = parser.value(format);
        if (value != QLatin1String("json") && value != QLatin1String("csv")) {
            parsed.error = QStringLiteral("--format must be json or csv.");
            return parsed;
        }
        options.format = value;
    }
    options.noLedger = parser.isSet(noLedger);
    options.smart = parser.isSet(smart);
    // QDir::filePath below keeps an absolute FILE as it is and joins a relative one to
    // currentDirectory.
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        parsed.error = QStringLiteral("Only one site list may be given.");
        return parsed;
    }
    // Without FILE, the list the window shows.
    options.file = files.isEmpty() ? QDir(currentDirectory).filePath(appinfo::SiteListFileName)
                                   : QDir(currentDirectory).filePath(files.first());
    parsed.options = options;
    return parsed;
}

std::optional<QStringList> readSitesToCheck(const QString &path, QString *error)
{
    QFile file(path);
    // A folder is reported as a folder, not with the open error's text.
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) {
        if (error) {
            *error = QStringLiteral("The site list %1 cannot be read: %2")
                         .arg(QDir::toNativeSeparators(path),
                              QFileInfo(path).isDir() ? QStringLiteral("it is a folder") : file.errorString());
        }
        return std::nullopt;
    }
    QStringList addresses;
    // Each entry's caption is its address; entries with an empty caption are skipped, so an empty
    // list is returned without an error.
    for (const SiteEntry &entry : parseSiteList(file.readAll())) {
        if (!entry.caption.isEmpty())
            addresses.append(entry.caption);
    }
    return addresses;
}

int runCheckSitesCommand(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 2; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const ParsedCheckSitesArguments parsed = parseCheckSitesArguments(arguments, QDir::currentPath());
    // Help goes to stdout with exit 0; argument errors go to stderr with the usage text and exit
    // 2.
    if (parsed.help) {
        writeOut(stdout, checkSitesUsage().toLocal8Bit());
        return CheckSitesExitOk;
    }
    if (!parsed.options) {
        writeOut(stderr, (parsed.error + QLatin1Char('\n') + checkSitesUsage()).toLocal8Bit());
        return CheckSitesExitBadArguments;
    }
    const CheckSitesOptions &options = *parsed.options;
    QString listError;
    const std::optional<QStringList> sites = readSitesToCheck(options.file, &listError);
    if (!sites) {
        writeOut(stderr, (listError + QLatin1Char('\n')).toLocal8Bit());
        return CheckSitesExitNoSiteList;
    }

    // No window is ever shown: without a platform named, none is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Turns off the info messages of the qt.webenginecontext logging category.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    webengineenv::prepareProcess();
    // The application sees only the program name, so none of the command's arguments is taken as a
    // toolkit option.
    int appArgc = 1;
    char *appArgv[] = {argv[0], nullptr};
    QApplication app(appArgc, appArgv);
    QApplication::setApplicationName(appinfo::DataFolderName);

    SiteCheckOptions checkOptions;
    checkOptions.timeoutMs = options.timeoutMs;
    // The matcher the user chose in the RSS feeds dialog, unless --smart.
    checkOptions.feed = readFeedInfo(apppaths::settingsFile(appinfo::FeedFileName));
    if (options.smart)
        checkOptions.feed.SmartFill = true;

    // The ledger is read and written as each site's check ends, so a check
    // cut short keeps what it found.
    std::unique_ptr<Ledger> ledger;
    if (!options.noLedger) {
        ledger = std::make_unique<Ledger>();
        QObject::connect(ledger.get(), &Ledger::problem, &app, [](const QString &text) {
            writeOut(stderr, (text + QLatin1Char('\n')).toLocal8Bit());
        });
        QObject::connect(ledger.get(), &Ledger::recovered, &app, [](const QString &text) {
            writeOut(stderr, (text + QLatin1Char('\n')).toLocal8Bit());
        });
        // A ledger that cannot be opened is dropped, and the check still runs without recording.
        if (!ledger->open())
            ledger.reset();
    }

    // Progress is written only when stderr is a terminal, so redirected stderr gets no
    // carriage-return lines.
    const bool progress = ::isatty(STDERR_FILENO) == 1;
    // One slot per address, filled by index as results arrive in any order, so the report keeps
    // the list's order; a slot still empty after the loop is left out.
    QList<std::optional<SiteCheckResult>> found(sites->size());
    {
        SiteChecker checker;
        checker.setJobs(options.jobs);
        checker.setOptions(checkOptions);
        const int total = int(sites->size());
        // Connected before the progress slot, so a result is recorded and stored before its
        // progress line is printed.
        QObject::connect(&checker, &SiteChecker::siteChecked, &app,
                         [&found, &ledger](int index, const SiteCheckResult &result) {
            SiteCheckResult kept = result;
            if (ledger)
                recordSiteCheck(*ledger, kept);
            found[index] = kept;
        });
        if (progress) {
            QObject::connect(&checker, &SiteChecker::siteChecked, &app,
                             [&checker, total](int, const SiteCheckResult &result) {
                // \r returns to the start of the line and \033[K erases it, so each line replaces
                // the last one, e.g. "checked 3 of 10:" followed by the state and the URL.
                const QString line = QStringLiteral("\r\033[Kchecked %1 of %2: %3 %4")
                                         .arg(checker.checkedCount()).arg(total).arg(result.state, result.url);
                writeOut(stderr, line.toLocal8Bit());
            });
        }
        // Leaving the event loop lets app.exec() below return; the checker then goes out of scope
        // at the closing brace, before the report is built.
        QObject::connect(&checker, &SiteChecker::finished, &app, [] { QCoreApplication::exit(0); });
        checker.start(*sites);
        app.exec();
        // Clears the last progress line; with no sites none was printed.
        if (progress && total > 0)
            writeOut(stderr, "\r\033[K");
    }
    QList<SiteCheckResult> results;
    for (const std::optional<SiteCheckResult> &result : std::as_const(found)) {
        if (result)
            results.append(*result);
    }

    if (options.format == QLatin1String("csv"))
        writeOut(stdout, checkReportCsv(results));
    else
        writeOut(stdout, QJsonDocument(checkReportJson(results)).toJson(QJsonDocument::Compact) + '\n');
    return CheckSitesExitOk;
}
