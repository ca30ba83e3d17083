// "rss-submitter check-sites [FILE] [options]": checks every site of a site
// list without a window (what answers, what the fill would write, what wants
// a login or a captcha, what changed) and prints the results as JSON or CSV.
// Nothing is written into any page; it never meets a running copy of the
// program.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

enum CheckSitesExit {
    CheckSitesExitOk = 0,           // the check ran, whatever the sites' states
    CheckSitesExitBadArguments = 2,
    CheckSitesExitNoSiteList = 3,   // the site list cannot be read
};

struct CheckSitesOptions
{
    QString file;     // the site list; the program's rsssites.dat by default
    int jobs = 4;     // pages loading at once
    int timeoutMs = 30000;
    QString format = QStringLiteral("json"); // "json" or "csv"
    bool noLedger = false;
    bool smart = false; // the smart matcher, whatever rssetup.ini chose
};

struct ParsedCheckSitesArguments
{
    std::optional<CheckSitesOptions> options;
    QString error;
    bool help = false;
};

// `arguments` are those after "check-sites"; a relative FILE is taken from
// `currentDirectory`.
ParsedCheckSitesArguments parseCheckSitesArguments(const QStringList &arguments, const QString &currentDirectory);
QString checkSitesUsage();

// The addresses to check from a site list file: the site-list rules (version
// line skipped, markers removed, blanks trimmed), empty lines skipped.
// Nothing when the file cannot be read; `error` then says why.
std::optional<QStringList> readSitesToCheck(const QString &path, QString *error);

int runCheckSitesCommand(int argc, char *argv[]);
