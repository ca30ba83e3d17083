// "rss-submitter fill URL [options]": loads one page without a window, fills
// it as a tab would be filled when it finishes loading, optionally logs in or
// submits, and prints what the page's fields hold afterwards as one JSON
// object. For scripts and for checking a directory site by hand; it never
// meets a running copy of the program.
#pragma once

#include "submit/feedinfo.h"
#include "submit/pageprocessor.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <optional>

class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

// Exit codes of the command.
enum FillExit {
    FillExitOk = 0,
    FillExitRunError = 1,   // the login or submit run ended with an error
    FillExitBadArguments = 2,
    FillExitNotLoaded = 3,  // the page failed to load or timed out
};

struct FillOptions
{
    QUrl url;
    QString mode = QStringLiteral("fill"); // "fill", "login" or "submit"
    std::optional<QString> user;
    std::optional<QString> password;
    std::optional<QString> category;
    std::optional<QString> feedUrl;
    std::optional<QString> email;
    std::optional<QString> title;
    std::optional<QString> siteUrl;
    std::optional<QString> description;
    std::optional<QString> tags;
    std::optional<QString> owner;
    bool smart = false; // --smart: the smart matcher whatever rssetup.ini chooses
    bool passwordFromStdin = false; // --password-stdin: read it before the page loads
    int timeoutMs = 30000;
};

struct ParsedFillArguments
{
    std::optional<FillOptions> options; // set when the arguments are good
    QString error;                      // why not, otherwise
    bool helpRequested = false;         // --help: print fillUsage(), nothing else
};

// True when the program was started as "rss-submitter fill ...".
bool isFillCommand(int argc, char *argv[]);
// `arguments` are those after "fill". `currentDirectory` resolves a local path.
ParsedFillArguments parseFillArguments(const QStringList &arguments, const QString &currentDirectory);
// The command's help: usage, what it does, its options.
QString fillUsage();
// The first line of `stream` without its line end; nullopt at once at its end.
std::optional<QString> readPasswordLine(FILE *stream);

// The feed information the program would load, each field given on the
// command line replacing the stored one.
FeedInfo fillFeedInfo(const FeedInfo &stored, const FillOptions &options);

// The JSON report of a finished command. Values of password fields, and any
// value equal to the given password, are masked: the password is never
// printed.
QJsonObject fillReport(const QString &url, const PageRunResult &lastRun, const QStringList &messages,
                       const QString &password);
// The report's "fill" object: what the run wrote, ticked and skipped, the
// captcha and the required fields left empty.
QJsonObject fillJson(const FillReport &report, const QString &password);

// Runs the command on a page of `profile`; finished() carries the exit code,
// the JSON report (empty when there is none) and the reason for a failure.
class FillCommand : public QObject
{
    Q_OBJECT
public:
    FillCommand(FillOptions options, FeedInfo feed, QWebEngineProfile *profile, QObject *parent = nullptr);
    ~FillCommand() override;

    void start();

signals:
    void finished(int exitCode, const QByteArray &json, const QString &reason);

private:
    void onLoadFinished(bool ok);
    void loadFailed();
    void runFill();
    void runMode();
    void runModeMarked();
    void pollFrames();
    void afterLastRun(const PageRunResult &run);
    void waitForNavigation();
    void finish(int exitCode, const QString &reason, bool withReport);
    ProcessContext context() const;

    enum class Phase { Idle, Loading, Running, Settling, Navigating, Done };

    FillOptions m_options;
    FeedInfo m_feed;
    QWebEnginePage *m_page = nullptr;
    QWebEngineView *m_view = nullptr;
    Phase m_phase = Phase::Idle;
    QTimer m_deadline;
    QTimer m_grace;
    QString m_loadError;
    QString m_pageUrl;
    QStringList m_messages;
    PageRunResult m_lastRun;
    std::optional<QString> m_runError;
    bool m_navigationStarted = false;      // by the top document
    bool m_frameNavigationStarted = false; // by a frame
};

// The whole command: arguments, application object, page, output, exit code.
int runFillCommand(int argc, char *argv[]);
