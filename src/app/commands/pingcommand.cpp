/*
 * Runs the ping command without a window. It parses the options, reads the feed URL from
 * rssetup.ini and the service list from pingservers.dat, then runs two phases on one
 * QCoreApplication, each ending when its finished handler calls exit(0): a FeedCheck of the feed,
 * which supplies its hub and any missing title or site, and then PingEngine over the listed
 * services. The order matters because the engine's target is built from the check's result. The
 * results are printed as one compact JSON line.
 */
#include "app/commands/pingcommand.h"

#include "app/commands/commandoutput.h"
#include "core/appinfo.h"
#include "core/apppaths.h"
#include "submit/feed/feedcheck.h"
#include "submit/ledger/ledger.h"
#include "submit/ping/ledgerpinghistory.h"
#include "submit/ping/pingservers.h"
#include "submit/ping/pingtarget.h"
#include "submit/setupunit.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

using commandoutput::writeOut;

namespace {

// An empty method becomes JSON null rather than an empty string.
QJsonObject serviceJson(const PingServiceResult &r)
{
    return QJsonObject{
        {QStringLiteral("url"), r.url},
        {QStringLiteral("result"), pingStateName(r.state)},
        {QStringLiteral("method"), r.method.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(r.method)},
        {QStringLiteral("message"), r.message},
    };
}

} // namespace

// Services keep the engine's order. "hub" is null when there is no hub result, and unlike a
// service entry it carries no "method".
QJsonObject pingReportJson(const QString &feedUrl, const QList<PingServiceResult> &services,
                           const std::optional<PingServiceResult> &hub)
{
    QJsonArray list;
    for (const PingServiceResult &r : services)
        list.append(serviceJson(r));
    QJsonValue hubValue(QJsonValue::Null);
    if (hub) {
        hubValue = QJsonObject{
            {QStringLiteral("url"), hub->url},
            {QStringLiteral("result"), pingStateName(hub->state)},
            {QStringLiteral("message"), hub->message},
        };
    }
    return QJsonObject{
        {QStringLiteral("feed"), feedUrl},
        {QStringLiteral("services"), list},
        {QStringLiteral("hub"), hubValue},
    };
}

int runPingCommand(int argc, char *argv[])
{
    // The application object gets only the program name, so the command's own options never reach
    // the toolkit's argument handling.
    int appArgc = 1;
    char *appArgv[] = {argv[0], nullptr};
    QCoreApplication app(appArgc, appArgv);
    QCoreApplication::setApplicationName(appinfo::DataFolderName);

    // The parser treats its first entry as the program name, so this label stands in for argv[0]
    // and argv[1]; the user's arguments start at argv[2].
    QStringList arguments{QStringLiteral("rss-submitter ping")};
    for (int i = 2; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Tells the ping services of pingservers.dat and the feed's WebSub hub that the feed changed."));
    const QCommandLineOption jobsOption(QStringLiteral("jobs"), QStringLiteral("Services pinged at once (default 4)."),
                                        QStringLiteral("N"), QStringLiteral("4"));
    const QCommandLineOption timeoutOption(QStringLiteral("timeout"),
                                           QStringLiteral("Time each service gets, in seconds (default 15)."),
                                           QStringLiteral("SECONDS"), QStringLiteral("15"));
    const QCommandLineOption forceOption(QStringLiteral("force"),
                                         QStringLiteral("Ping also the services pinged less than 30 minutes ago."));
    parser.addOption(jobsOption);
    parser.addOption(timeoutOption);
    parser.addOption(forceOption);
    const QCommandLineOption helpOption = parser.addHelpOption();
    const auto usageError = [&](const QString &text) {
        writeOut(stderr, (text + QLatin1Char('\n') + commandoutput::usageText(parser, QStringLiteral("ping"))).toLocal8Bit());
        return PingExitBadArguments;
    };
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    if (parser.isSet(helpOption)) {
        writeOut(stdout, commandoutput::usageText(parser, QStringLiteral("ping")).toLocal8Bit());
        return PingExitOk;
    }
    if (!parser.positionalArguments().isEmpty())
        return usageError(QStringLiteral("Unexpected argument: %1").arg(parser.positionalArguments().first()));
    // value() returns only the last occurrence, so a repeated --jobs or --timeout is caught by
    // counting values instead of silently taking the last one.
    for (const QCommandLineOption *option : {&jobsOption, &timeoutOption}) {
        if (parser.values(*option).size() > 1)
            return usageError(QStringLiteral("--%1 is given more than once.").arg(option->names().first()));
    }
    bool jobsOk = false;
    // The value is trimmed, so " 8" gives 8. "0", "65" or "x" are rejected with exit code 2.
    const int jobs = parser.value(jobsOption).trimmed().toInt(&jobsOk);
    if (!jobsOk || jobs < 1 || jobs > 64)
        return usageError(QStringLiteral("--jobs wants a whole number from 1 to 64: %1").arg(parser.value(jobsOption)));
    const auto timeout = commandoutput::parseSeconds(parser.value(timeoutOption));
    if (!timeout)
        return usageError(QStringLiteral("--timeout wants a number of seconds above 0: %1").arg(parser.value(timeoutOption)));

    const FeedInfo feed = readFeedInfo(apppaths::settingsFile(appinfo::FeedFileName));
    const QString feedUrl = feed.Url.trimmed();
    if (feedUrl.isEmpty() || feedUrl == QLatin1String("http://")) {
        writeOut(stderr, "No feed URL is set in rssetup.ini.\n");
        return PingExitNoInput;
    }
    const QString listPath = apppaths::listFile(PingServersFileName);
    const std::optional<QStringList> services = readPingServers(listPath);
    if (!services) {
        writeOut(stderr, QStringLiteral("%1 cannot be read.\n").arg(QDir::toNativeSeparators(listPath)).toLocal8Bit());
        return PingExitNoInput;
    }

    // The feed itself tells its hub, and its title and site when the feed
    // information lacks them.
    std::optional<FeedCheckResult> checked;
    const QUrl url = feedUrlFromUserInput(feedUrl);
    if (url.isValid()) {
        FeedCheck check;
        // The lambda writes into `checked`, which lives on this stack frame, and ends the exec()
        // below. When the URL is invalid, no check runs and `checked` stays empty.
        QObject::connect(&check, &FeedCheck::finished, &app, [&checked](const FeedCheckResult &r) {
            checked = r;
            QCoreApplication::exit(0);
        });
        check.check(url, *timeout);
        app.exec();
    }
    // Without a check result, the target is built from the feed information alone.
    const PingTarget target = pingTargetFor(feed, checked ? &checked->document : nullptr);

    Ledger ledger;
    // A ledger that fails to open only produces a warning; the pings still run with the history
    // built on it.
    if (!ledger.open())
        writeOut(stderr, QStringLiteral("The submission ledger cannot be used (%1): the 30-minute rule sees no earlier pings "
                                        "and this run is not kept.\n")
                             .arg(ledger.errorText())
                             .toLocal8Bit());
    LedgerPingHistory history(ledger);
    // The engine reads the current time through this clock, as UTC.
    PingEngine engine(&history, [] { return QDateTime::currentDateTimeUtc(); });
    engine.setJobs(jobs);
    engine.setTimeout(*timeout);
    QObject::connect(&engine, &PingEngine::finished, &app, [] { QCoreApplication::exit(0); });
    // --force also includes the services pinged less than 30 minutes ago.
    engine.start(*services, target, parser.isSet(forceOption));
    app.exec();

    writeOut(stdout, QJsonDocument(pingReportJson(feedUrl, engine.services(), engine.hub())).toJson(QJsonDocument::Compact)
                         + '\n');
    // The command exits 0 whatever each service answered; failures appear only in the JSON
    // results.
    return PingExitOk;
}
