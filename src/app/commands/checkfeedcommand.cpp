/*
 * Runs the check-feed command on a bare QCoreApplication. It parses the arguments, takes the URL
 * from the command line or from the stored feed settings, runs one FeedCheck inside a local event
 * loop and prints the result as JSON. The finished signal stores the result and leaves the loop,
 * so output is written only after app.exec() returns.
 */
#include "app/commands/checkfeedcommand.h"

#include "app/commands/commandoutput.h"
#include "core/appinfo.h"
#include "core/apppaths.h"
#include "submit/feed/feedcheck.h"
#include "submit/setupunit.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonDocument>

using commandoutput::writeOut;

int runCheckFeedCommand(int argc, char *argv[])
{
    // Only the program's name goes to the application object: the command's
    // own arguments are never taken for options of the toolkit.
    int appArgc = 1;
    char *appArgv[] = {argv[0], nullptr};
    QCoreApplication app(appArgc, appArgv);
    QCoreApplication::setApplicationName(appinfo::DataFolderName);

    // The parser takes the first element as the program name; argv[1] is the command word, so the
    // command's own arguments begin at argv[2].
    QStringList arguments{QStringLiteral("rss-submitter check-feed")};
    for (int i = 2; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Fetches and reads a feed (by default the feed URL of rssetup.ini) and prints the result as JSON."));
    parser.addPositionalArgument(QStringLiteral("URL"), QStringLiteral("The feed's address."), QStringLiteral("[URL]"));
    const QCommandLineOption timeoutOption(QStringLiteral("timeout"),
                                           QStringLiteral("Deadline for the whole fetch, in seconds (default 15)."),
                                           QStringLiteral("SECONDS"), QStringLiteral("15"));
    parser.addOption(timeoutOption);
    const QCommandLineOption helpOption = parser.addHelpOption();
    // Each argument error prints its reason and the usage text to stderr and exits with 2.
    const auto usageError = [&](const QString &text) {
        writeOut(stderr, (text + QLatin1Char('\n') + commandoutput::usageText(parser, QStringLiteral("check-feed"))).toLocal8Bit());
        return CheckFeedExitBadArguments;
    };
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    if (parser.isSet(helpOption)) {
        writeOut(stdout, commandoutput::usageText(parser, QStringLiteral("check-feed")).toLocal8Bit());
        return CheckFeedExitOk;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1)
        return usageError(QStringLiteral("Only one URL, please."));
    // values() lists every occurrence, so a repeated --timeout is refused rather than one of its
    // values being taken.
    if (parser.values(timeoutOption).size() > 1)
        return usageError(QStringLiteral("--timeout is given more than once."));
    const auto timeout = commandoutput::parseSeconds(parser.value(timeoutOption));
    if (!timeout)
        return usageError(QStringLiteral("--timeout wants a number of seconds above 0: %1").arg(parser.value(timeoutOption)));

    QString given;
    if (!positional.isEmpty()) {
        given = positional.first();
        if (!feedUrlFromUserInput(given).isValid())
            return usageError(QStringLiteral("Not an http or https address: %1").arg(given));
    } else {
        const FeedInfo stored = readFeedInfo(apppaths::settingsFile(appinfo::FeedFileName));
        given = stored.Url.trimmed();
        if (given.isEmpty() || given == QLatin1String("http://")) {
            writeOut(stderr, "No feed URL given, and none is set in rssetup.ini.\n");
            return CheckFeedExitNotFetched;
        }
    }

    const QUrl url = feedUrlFromUserInput(given);
    FeedCheckResult result;
    // Only a stored URL can be invalid here, since a given one was checked above; it is reported
    // as a fetch error in the usual JSON output.
    if (!url.isValid()) {
        // The stored address is no web address: nothing could be fetched.
        result.url = given;
        result.fetch.error = QStringLiteral("Not an http or https address: %1").arg(given);
    } else {
        FeedCheck check;
        QObject::connect(&check, &FeedCheck::finished, &app, [&result](const FeedCheckResult &r) {
            result = r;
            QCoreApplication::exit(0);
        });
        check.check(url, *timeout);
        app.exec();
        // The reported url is the text as given or stored, not the form feedUrlFromUserInput made
        // of it.
        result.url = given;
    }

    // The JSON line is printed in every case; the exit code then tells apart not fetched (3, with
    // the reason on stderr), a document with errors (1) and a usable feed (0).
    writeOut(stdout, QJsonDocument(feedCheckJson(result)).toJson(QJsonDocument::Compact) + '\n');
    if (!result.fetch.fetched) {
        writeOut(stderr, (result.fetch.error + QLatin1Char('\n')).toLocal8Bit());
        return CheckFeedExitNotFetched;
    }
    return result.ok() ? CheckFeedExitOk : CheckFeedExitFeedErrors;
}
