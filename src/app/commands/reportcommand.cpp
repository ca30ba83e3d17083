/*
 * Prints the submission ledger without a window, as JSON or CSV. After validating --format, it
 * reads the ledger's sites if the file exists, pairs them with the captions of the site list
 * through ledgerReportRows, and writes either a header plus one record per row or one JSON
 * document.
 */
#include "app/commands/reportcommand.h"

#include "app/commands/commandoutput.h"
#include "core/appinfo.h"
#include "core/apppaths.h"
#include "submit/ledger/ledger.h"
#include "submit/ledger/ledgerreport.h"
#include "submit/sitelist.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace {
// Each write is flushed at once, so stdout and stderr output appear in the order they were
// written.
void writeOut(FILE *stream, const QByteArray &data)
{
    std::fwrite(data.constData(), 1, size_t(data.size()), stream);
    std::fflush(stream);
}
} // namespace

int runReportCommand(int argc, char *argv[])
{
    // Only the program's name goes to the application object: the command's
    // own arguments are never taken for options of the toolkit.
    int appArgc = 1;
    char *appArgv[] = {argv[0], nullptr};
    QCoreApplication app(appArgc, appArgv);
    QCoreApplication::setApplicationName(appinfo::DataFolderName);

    QStringList arguments{QStringLiteral("rss-submitter report")};
    for (int i = 2; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Prints the submission ledger: what was done on every directory site."));
    const QCommandLineOption formatOption(QStringLiteral("format"), QStringLiteral("Output format: json (the default) or csv."),
                                          QStringLiteral("csv|json"), QStringLiteral("json"));
    parser.addOption(formatOption);
    const QCommandLineOption helpOption = parser.addHelpOption();
    const auto usageError = [&](const QString &text) {
        writeOut(stderr, (text + QLatin1Char('\n') + commandoutput::usageText(parser, QStringLiteral("report"))).toLocal8Bit());
        return ReportExitBadArguments;
    };
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    if (parser.isSet(helpOption)) {
        writeOut(stdout, commandoutput::usageText(parser, QStringLiteral("report")).toLocal8Bit());
        return ReportExitOk;
    }
    if (!parser.positionalArguments().isEmpty())
        return usageError(QStringLiteral("Unexpected argument: %1").arg(parser.positionalArguments().first()));
    // value() would keep only the last --format, so a repeated one is rejected instead.
    if (parser.values(formatOption).size() > 1)
        return usageError(QStringLiteral("--format is given more than once."));
    const QString format = parser.value(formatOption);
    // The comparison is exact: "JSON" or "Csv" is refused with exit code 2.
    if (format != u"json" && format != u"csv")
        return usageError(QStringLiteral("Unknown format: %1 (csv or json).").arg(format));

    QList<LedgerSite> stored;
    const QString path = Ledger::defaultPath();
    // A ledger that does not exist yet holds nothing: every site is new.
    if (QFileInfo::exists(path)) {
        // Read-only: reading never changes, migrates or moves the file.
        Ledger ledger(path, Ledger::Access::ReadOnly);
        ledger.setVerifyOnOpen(true);
        // A ledger that exists but cannot be opened gives exit code 3, and nothing is written to
        // stdout.
        if (!ledger.open()) {
            writeOut(stderr, QStringLiteral("The submission ledger %1 cannot be read: %2\n")
                                 .arg(QDir::toNativeSeparators(path), ledger.errorText())
                                 .toLocal8Bit());
            return ReportExitUnreadable;
        }
        stored = ledger.sites();
    }
    QStringList listed;
    // Only each entry's caption is passed on to ledgerReportRows.
    for (const SiteEntry &entry : readSiteListFile(apppaths::siteListFile()))
        listed.append(entry.caption);
    const QList<LedgerSite> rows = ledgerReportRows(stored, listed);

    if (format == u"csv") {
        // The header is the first record, so the CSV always has at least one line, even with no
        // rows.
        QList<QStringList> records{ledgerReportHeader()};
        for (const LedgerSite &row : rows)
            records.append(ledgerReportRecord(row));
        writeOut(stdout, csvDocument(records));
    } else {
        // The JSON is followed by a newline, matching the line-based output of the other commands.
        writeOut(stdout, ledgerReportJson(rows) + '\n');
    }
    return ReportExitOk;
}
