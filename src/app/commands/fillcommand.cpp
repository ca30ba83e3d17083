/*
 * Runs the "fill" command: it loads one page in a web view that is never shown, fills it as a tab
 * would, optionally runs the login or submit step, and prints the page's fields as JSON.
 * runFillCommand parses the arguments before any QApplication exists and may read the password
 * from standard input. It then merges rssetup.ini with the overrides and drives a FillCommand
 * until its finished signal ends the event loop. FillCommand moves through the phases Loading,
 * Running, Settling, Navigating and Done. One deadline timer is restarted at each stage, and
 * finish() emits the result once. Password fields, and any value equal to the given password, are
 * masked in the report.
 */
#include "app/commands/fillcommand.h"

#include "app/commands/commandline.h"

#include "core/appinfo.h"
#include "core/apppaths.h"
#include "browser/webengineenv.h"
#include "browser/webprofile.h"
#include "submit/setupunit.h"
#include "submit/smartmatcher.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <cstdio>
#include <cstring>

namespace {

// A click that submits a form starts its navigation a moment later; this
// long after the page has answered once more, none is coming.
constexpr int kNavigationGraceMs = 500;
// A day: 86400 seconds. Times 1000 this still fits in an int of milliseconds.
constexpr double kMaxTimeoutSeconds = 24 * 60 * 60;
// Replaces secret values in the report. Empty secrets stay empty, so the report still shows that a
// password field was left blank.
const QString kPasswordMask = QStringLiteral("********");
// The pause between two counts of the frames while waiting for a form that was sent from a frame.
constexpr int kFramePollMs = 100;
// The view's size gives the page a layout width; a view of no size would leave percentage-sized
// fields with no width.
const QSize kViewSize(1280, 900);

// Frames' documents are marked before the login or submit run (in our own
// script world, where the page cannot see or set the mark); a frame whose
// document has no mark afterwards has navigated. No page text is involved.
const QString kMarkFrames = QStringLiteral(
    "(function () { var w = window, gone = [];"
    " for (var i = 0; i < w.length; ++i) { try { w[i].document.varembraBefore = true; } catch (e) { gone.push(i); } }"
    " window.varembraGoneBefore = gone; return 0; })()");
// How many frames hold a new document that has finished loading (or one of
// another origin, which can only have come from a navigation).
const QString kCountNewFrames = QStringLiteral(
    "(function () { var w = window, gone = window.varembraGoneBefore || [], n = 0;"
    " for (var i = 0; i < w.length; ++i) { var d = null;"
    "  try { d = w[i].document; } catch (e) { if (gone.indexOf(i) < 0) ++n; continue; }"
    "  if (d && !d.varembraBefore && d.readyState === 'complete') ++n; }"
    " return n; })()");

// A page nobody looks at: its dialogs get no answer from a user, its console
// goes nowhere (it may echo what was typed into the page), and it tells the
// command when it starts to go somewhere else.
class HeadlessPage : public QWebEnginePage
{
    Q_OBJECT
public:
    using QWebEnginePage::QWebEnginePage;

signals:
    // Top-document and frame navigations are reported apart because FillCommand waits for them in
    // different ways.
    void navigationRequested(bool isMainFrame);

protected:
    // Every navigation is allowed. The signal only lets the command notice it, and it fires when
    // the navigation is requested, before its load reports anything.
    bool acceptNavigationRequest(const QUrl &, NavigationType, bool isMainFrame) override
    {
        emit navigationRequested(isMainFrame);
        return true;
    }
    // An alert is dropped, so nothing waits on it.
    void javaScriptAlert(const QUrl &, const QString &) override {}
    // Nobody is there to agree to anything the page asks.
    bool javaScriptConfirm(const QUrl &, const QString &) override { return false; }
    // A prompt is refused, which the page sees as a cancel.
    bool javaScriptPrompt(const QUrl &, const QString &, const QString &, QString *) override { return false; }
    // Console output is dropped because it may contain what was typed into the page.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int, const QString &) override {}
};

// A frame path lists frame indexes from the top document down: [0,2] is the third frame inside the
// first frame, and [] is the top document itself.
QJsonArray pathJson(const QList<int> &path)
{
    QJsonArray array;
    for (int index : path)
        array.append(index);
    return array;
}

// Follows the path frame by frame. The result is nullptr when an index is out of range or a frame
// on the way has no document. An empty path returns top itself.
const DocumentData *documentAt(const DocumentData *top, const QList<int> &path)
{
    const DocumentData *document = top;
    for (int index : path) {
        if (!document || index < 0 || index >= document->frames.size())
            return nullptr;
        document = document->frames[index].document.get();
    }
    return document;
}

// Lowercased so that "Password" and "password" appear the same in the report.
QString elementType(const ElementData &element)
{
    return element.type.toLower();
}

void writeOut(FILE *stream, const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

// Returns nullopt only when the stream gives nothing at all. An empty line ("\n") gives an empty
// password. Anything after the first line is left unread.
std::optional<QString> readPasswordLine(FILE *stream)
{
    // The first line, without its line end; nothing at all is no password.
    QByteArray line;
    char buffer[256];
    bool readSomething = false;
    // fgets keeps the newline, so a line longer than the 255 characters that fit in the buffer
    // arrives in pieces. The loop keeps appending until a piece ends in '\n' or the stream ends.
    while (std::fgets(buffer, sizeof buffer, stream)) {
        readSomething = true;
        line += buffer;
        if (line.endsWith('\n'))
            break;
    }
    if (!readSomething)
        return std::nullopt;
    // Every trailing CR and LF is removed, so a line ending in "\r\n" gives the same password as
    // one ending in "\n".
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromLocal8Bit(line);
}

bool isFillCommand(int argc, char *argv[])
{
    return argc >= 2 && std::strcmp(argv[1], "fill") == 0;
}

namespace {

// The options that replace a text of the side panel or of the feed
// information.
struct TextOption
{
    const char *name;
    const char *help;
    // A pointer to a member of FillOptions: parseFillArguments assigns through it, so each option
    // lands in its own field. An option that is not given stays nullopt, which means keep the
    // stored value. An option given as an empty text still replaces it.
    std::optional<QString> FillOptions::*member;
};
// The same rows register the options and read them back, so a new text option needs only one row
// here and one field in FillOptions.
const TextOption kTextOptions[] = {
    {"user", "The side panel's user name, for --mode login.", &FillOptions::user},
    {"password", "The side panel's password, for --mode login. Other users of the machine can see "
                 "command-line arguments in the process list: prefer --password-stdin.", &FillOptions::password},
    {"category", "Replaces the category read from rssetup.ini.", &FillOptions::category},
    {"feed-url", "Replaces the feed URL read from rssetup.ini.", &FillOptions::feedUrl},
    {"email", "Replaces the e-mail address read from rssetup.ini.", &FillOptions::email},
    {"title", "Replaces the feed title read from rssetup.ini.", &FillOptions::title},
    {"site-url", "Replaces the site address read from rssetup.ini.", &FillOptions::siteUrl},
    {"description", "Replaces the description read from rssetup.ini.", &FillOptions::description},
    {"tags", "Replaces the tags read from rssetup.ini.", &FillOptions::tags},
    {"owner", "Replaces the owner's name read from rssetup.ini.", &FillOptions::owner},
};

class FillCommandLine : public CommandLine
{
public:
    FillCommandLine();
};

FillCommandLine::FillCommandLine()
    : CommandLine(QStringLiteral("rss-submitter fill URL [options]"),
                  QStringLiteral("Loads URL without a window, fills it as a tab would be filled, then logs in or\n"
                                    "submits (--mode), and prints the page's fields as JSON. Exit codes: 0 done,\n"
                                    "1 the login or submit run failed, 2 bad arguments, 3 the page failed to load\n"
                                    "or timed out."))
{
    QCommandLineParser &parser = this->parser();
    // Any text is accepted here; parseFillArguments checks the mode's value after parsing.
    parser.addOption({QStringLiteral("mode"), QStringLiteral("fill (the default), login or submit."), QStringLiteral("MODE")});
    for (const TextOption &option : kTextOptions)
        parser.addOption({QString::fromLatin1(option.name), QString::fromUtf8(option.help), QStringLiteral("TEXT")});
    parser.addOption({QStringLiteral("smart"),
                      QStringLiteral("Fill fields by what their labels say (the smart matcher), whatever rssetup.ini chooses.")});
    parser.addOption({QStringLiteral("password-stdin"),
                      QStringLiteral("Read the password from the first line of standard input, where "
                                     "other users cannot see it (unlike --password).")});
    parser.addOption({QStringLiteral("timeout"),
                      QStringLiteral("How long to wait for the page and for the answer to a sent form (default 30)."),
                      QStringLiteral("SECONDS")});
    parser.addPositionalArgument(QStringLiteral("URL"), QStringLiteral("The page: an address or a local file."));
}

} // namespace

QString fillUsage()
{
    // A fresh command line is built only to produce the same help that parse errors print.
    return FillCommandLine().helpText();
}

ParsedFillArguments parseFillArguments(const QStringList &arguments, const QString &currentDirectory)
{
    ParsedFillArguments parsed;
    FillCommandLine line;
    QCommandLineParser &parser = line.parser();
    // "fill" takes the place of the program's name, which the parser skips.
    if (!parser.parse(QStringList{QStringLiteral("fill")} + arguments)) {
        parsed.error = parser.errorText();
        return parsed;
    }
    // Help wins over every later check, so "fill --help" without a URL still prints help.
    if (parser.isSet(QStringLiteral("help"))) {
        parsed.helpRequested = true;
        return parsed;
    }
    FillOptions options;
    for (const TextOption &option : kTextOptions) {
        if (parser.isSet(QString::fromLatin1(option.name)))
            options.*option.member = parser.value(QString::fromLatin1(option.name));
    }
    options.smart = parser.isSet(QStringLiteral("smart"));
    options.passwordFromStdin = parser.isSet(QStringLiteral("password-stdin"));
    // Both forms together are refused, even when they would give the same password.
    if (options.passwordFromStdin && options.password) {
        parsed.error = QStringLiteral("Give the password either with --password or with --password-stdin.");
        return parsed;
    }
    if (parser.isSet(QStringLiteral("mode"))) {
        options.mode = parser.value(QStringLiteral("mode"));
        // The comparison is case-sensitive, so "Login" is refused. Without --mode, the mode keeps
        // FillOptions' own default.
        if (options.mode != QLatin1String("fill") && options.mode != QLatin1String("login") && options.mode != QLatin1String("submit")) {
            parsed.error = QStringLiteral("The mode must be fill, login or submit.");
            return parsed;
        }
    }
    if (parser.isSet(QStringLiteral("timeout"))) {
        bool ok = false;
        const double seconds = parser.value(QStringLiteral("timeout")).toDouble(&ok);
        if (!ok || !(seconds > 0) || seconds > kMaxTimeoutSeconds) {
            parsed.error = QStringLiteral("The timeout must be a number of seconds greater than 0.");
            return parsed;
        }
        // Seconds are rounded to milliseconds with a floor of 1. For example, 2.5 s gives 2500 and
        // 0.0004 s rounds to 0 and becomes 1.
        options.timeoutMs = qMax(1, qRound(seconds * 1000));
    }
    const QStringList addresses = parser.positionalArguments();
    if (addresses.size() > 1) {
        parsed.error = QStringLiteral("Only one URL may be given.");
        return parsed;
    }
    // An argument made only of spaces counts as no URL.
    if (addresses.isEmpty() || addresses.first().trimmed().isEmpty()) {
        parsed.error = QStringLiteral("No URL given.");
        return parsed;
    }
    // With AssumeLocalFile, a relative name such as "page.html" is resolved against
    // currentDirectory into a file URL.
    options.url = QUrl::fromUserInput(addresses.first(), currentDirectory, QUrl::AssumeLocalFile);
    if (!options.url.isValid() || options.url.scheme().isEmpty()) {
        parsed.error = QStringLiteral("Not a URL: %1").arg(addresses.first());
        return parsed;
    }
    // options is set only when every check passed; on any error only error is filled, and
    // runFillCommand relies on that.
    parsed.options = options;
    return parsed;
}

FeedInfo fillFeedInfo(const FeedInfo &stored, const FillOptions &options)
{
    // Only the fields that were given are replaced. --smart can only switch SmartFill on, never
    // off.
    FeedInfo feed = stored;
    if (options.category)
        feed.Category = *options.category;
    if (options.feedUrl)
        feed.Url = *options.feedUrl;
    if (options.email)
        feed.EMail = *options.email;
    if (options.title)
        feed.Title = *options.title;
    if (options.siteUrl)
        feed.SiteUrl = *options.siteUrl;
    if (options.description)
        feed.Description = *options.description;
    if (options.tags)
        feed.Tags = *options.tags;
    if (options.owner)
        feed.Owner = *options.owner;
    if (options.smart)
        feed.SmartFill = true;
    return feed;
}

QJsonObject fillReport(const QString &url, const PageRunResult &lastRun, const QStringList &messages,
                       const QString &password)
{
    // A value is secret when the element is a password input, or when it equals the given password
    // (for example, a text field the password was typed into). Empty values are printed as they
    // are, so a blank field stays visible.
    auto printable = [&password](const ElementData &element) {
        const bool secret = (element.tag == QLatin1String("input")
                             && element.type.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0)
            || (!password.isEmpty() && element.value == password);
        if (!secret || element.value.isEmpty())
            return element.value;
        return kPasswordMask;
    };

    QJsonArray documents;
    // Only the documents the last run processed are listed, looked up in its "after" snapshot. A
    // path missing from the snapshot is still listed, with no elements.
    for (const QList<int> &path : lastRun.process.processedDocuments) {
        QJsonArray elements;
        if (const DocumentData *document = documentAt(lastRun.after.get(), path)) {
            // The index counts all the document's elements, including the ones skipped below, so
            // it is the element's position in the snapshot.
            for (int i = 0; i < document->elements.size(); ++i) {
                const ElementData &element = document->elements[i];
                if (element.tag != QLatin1String("input") && element.tag != QLatin1String("textarea")
                    && element.tag != QLatin1String("select"))
                    continue;
                elements.append(QJsonObject{
                    {QStringLiteral("index"), i},
                    {QStringLiteral("tag"), element.tag},
                    {QStringLiteral("type"), elementType(element)},
                    {QStringLiteral("name"), element.name},
                    {QStringLiteral("value"), printable(element)},
                    {QStringLiteral("checked"), element.checked},
                    {QStringLiteral("visible"), element.view.visible},
                });
            }
        }
        documents.append(QJsonObject{{QStringLiteral("frame"), pathJson(path)}, {QStringLiteral("elements"), elements}});
    }

    // "clicked" is null when the run clicked nothing. Otherwise only the last click is reported.
    QJsonValue clicked = QJsonValue::Null;
    if (!lastRun.clicks.isEmpty()) {
        const PageClick &click = lastRun.clicks.last();
        // An element with only a value set has no tag or type, so the button's value is masked
        // only when it equals the password.
        ElementData button;
        button.value = click.value;
        clicked = QJsonObject{
            {QStringLiteral("frame"), pathJson(click.frame)},
            {QStringLiteral("index"), click.index},
            {QStringLiteral("name"), click.name},
            {QStringLiteral("value"), printable(button)},
        };
    }
    return QJsonObject{
        {QStringLiteral("url"), url},
        {QStringLiteral("documents"), documents},
        {QStringLiteral("clicked"), clicked},
        {QStringLiteral("messages"), QJsonArray::fromStringList(messages)},
        {QStringLiteral("fill"), fillJson(lastRun.process.fill, password)},
    };
}

QJsonObject fillJson(const FillReport &report, const QString &password)
{
    auto refs = [](const QList<FilledFieldRef> &fields) {
        QJsonArray array;
        for (const FilledFieldRef &field : fields) {
            array.append(QJsonObject{
                {QStringLiteral("frame"), pathJson(field.frame)},
                {QStringLiteral("index"), field.index},
                {QStringLiteral("name"), field.name},
            });
        }
        return array;
    };
    QJsonArray written;
    for (const WrittenField &field : report.written) {
        // The filler's own secret flag, or equality with the password, hides the written value. An
        // empty value is shown as empty.
        const bool secret = field.secret || (!password.isEmpty() && field.value == password);
        written.append(QJsonObject{
            {QStringLiteral("frame"), pathJson(field.frame)},
            {QStringLiteral("index"), field.index},
            {QStringLiteral("name"), field.name},
            {QStringLiteral("value"), secret && !field.value.isEmpty() ? kPasswordMask : field.value},
            {QStringLiteral("reason"), field.reason},
        });
    }
    return QJsonObject{
        {QStringLiteral("written"), written},
        {QStringLiteral("ticked"), refs(report.ticked)},
        {QStringLiteral("skipped_invisible"), refs(report.skippedInvisible)},
        {QStringLiteral("captcha"), report.captcha},
        {QStringLiteral("required_empty"), refs(report.requiredEmpty)},
        {QStringLiteral("smart_would_differ"), report.smartWouldDiffer},
    };
}

FillCommand::FillCommand(FillOptions options, FeedInfo feed, QWebEngineProfile *profile, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_feed(std::move(feed))
{
    // The page is a child of this command; the destructor deletes it after the view.
    auto *page = new HeadlessPage(profile, this);
    m_page = page;
    // A page without a view lays out in a window of no size (a field sized
    // in percent gets no width): it gets an ordinary window's size, never
    // shown.
    m_view = new QWebEngineView;
    // The view has no parent and is never on screen. show() still makes it lay out at kViewSize.
    m_view->setAttribute(Qt::WA_DontShowOnScreen);
    m_view->setPage(page);
    m_view->resize(kViewSize);
    m_view->show();
    connect(page, &QWebEnginePage::loadFinished, this, &FillCommand::onLoadFinished);
    // Only the reason is stored here; onLoadFinished decides what a failure means. Without a text,
    // the code is shown, for example "error -3".
    connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
        if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
            m_loadError = info.errorString().isEmpty() ? QStringLiteral("error %1").arg(info.errorCode())
                                                       : info.errorString();
    });
    connect(page, &HeadlessPage::navigationRequested, this, [this](bool isMainFrame) {
        // Only what follows the login or submit run's click is waited for.
        if (m_phase != Phase::Running && m_phase != Phase::Settling)
            return;
        if (isMainFrame)
            m_navigationStarted = true;
        else
            m_frameNavigationStarted = true;
        // A navigation during the grace wait ends the grace early and turns into a normal wait for
        // that navigation.
        if (m_phase == Phase::Settling) {
            m_grace.stop();
            waitForNavigation();
        }
    });
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        // For example, 30000 ms prints as "30" and 2500 ms as "2.5".
        const QString seconds = QString::number(m_options.timeoutMs / 1000.0);
        switch (m_phase) {
        case Phase::Loading:
            // A timeout while loading prints no report, since nothing was filled. A timeout while
            // waiting for the form's answer prints the report of the run that sent it. Timeouts in
            // Running or Settling print none.
            finish(FillExitNotLoaded, QStringLiteral("Timed out after %1 s loading %2").arg(seconds, m_options.url.toString()), false);
            break;
        case Phase::Navigating:
            finish(FillExitNotLoaded, QStringLiteral("Timed out after %1 s waiting for the answer to the form").arg(seconds), true);
            break;
        default:
            finish(FillExitNotLoaded, QStringLiteral("The page did not answer within %1 s").arg(seconds), false);
            break;
        }
    });
    m_grace.setSingleShot(true);
    m_grace.setInterval(kNavigationGraceMs);
    // When the grace ends with no navigation, the click sent nothing further, and the run ends
    // with its report.
    connect(&m_grace, &QTimer::timeout, this, [this] { finish(FillExitOk, QString(), true); });
}

FillCommand::~FillCommand()
{
    // The view goes before its page, the page before the profile it was
    // made with.
    delete m_view;
    delete m_page;
}

// Call once after construction. The deadline covers the first load, and onLoadFinished takes over
// from there.
void FillCommand::start()
{
    m_phase = Phase::Loading;
    m_deadline.start(m_options.timeoutMs);
    m_page->load(m_options.url);
}

// Each call captures copies of the user name and password, or empty strings when they were not
// given.
ProcessContext FillCommand::context() const
{
    ProcessContext context;
    context.feed = m_feed;
    context.userName = [user = m_options.user.value_or(QString())] { return user; };
    context.password = [password = m_options.password.value_or(QString())] { return password; };
    return context;
}

void FillCommand::onLoadFinished(bool ok)
{
    // A failed load counts only while loading the page or waiting for the form's answer. Failures
    // in other phases are ignored.
    if (!ok && (m_phase == Phase::Loading || m_phase == Phase::Navigating)) {
        // The engine tells why only just after it says that the load failed.
        QMetaObject::invokeMethod(this, [this] { loadFailed(); }, Qt::QueuedConnection);
        return;
    }
    // The page's loadFinished speaks for the top document. During Navigating it means the answer
    // to the form has arrived.
    if (m_phase == Phase::Loading) {
        m_pageUrl = m_page->url().toString();
        runFill();
    } else if (m_phase == Phase::Navigating) {
        finish(FillExitOk, QString(), true);
    }
}

void FillCommand::loadFailed()
{
    // m_loadError stays empty when no LoadFailedStatus was seen before this queued call ran.
    const QString why = m_loadError.isEmpty() ? QStringLiteral("unknown error") : m_loadError;
    if (m_phase == Phase::Loading)
        finish(FillExitNotLoaded, QStringLiteral("The page could not be loaded: %1 (%2)").arg(m_options.url.toString(), why), false);
    else if (m_phase == Phase::Navigating)
        finish(FillExitNotLoaded, QStringLiteral("The answer to the form could not be loaded: %1").arg(why), true);
}

void FillCommand::runFill()
{
    // Filled exactly as a tab is when its page has loaded; its error is
    // dropped there, so here too.
    m_phase = Phase::Running;
    m_deadline.start(m_options.timeoutMs);
    // In fill mode the fill run is the only run, so it reads the page afterwards. In login or
    // submit mode reading is skipped, because runMode reads the page after its own run.
    const bool last = m_options.mode == QLatin1String("fill");
    ProcessContext fillContext = context();
    // With the name-keyword rules the report says how many fields the smart
    // matcher would have filled otherwise.
    if (!fillContext.feed.SmartFill)
        fillContext.smartWouldDiffer = SmartWouldDiffer;
    ProcessWebPage(
        m_page, QString(), fillContext, this,
        [this, last](const PageRunResult &run) {
            m_messages += run.process.messages;
            if (last)
                afterLastRun(run);
            else
                runMode();
        },
        last ? PageAutomation::After::Read : PageAutomation::After::Skip);
}

void FillCommand::runMode()
{
    // Both flags are cleared before the frames are marked, so only navigations from here on count.
    m_navigationStarted = false;
    m_frameNavigationStarted = false;
    QPointer<FillCommand> guard(this);
    // The guard covers the command being destroyed before the script answers. The queued call runs
    // runModeMarked from the event loop instead of inside the engine's callback.
    m_page->runJavaScript(kMarkFrames, QWebEngineScript::ApplicationWorld, [guard](const QVariant &) {
        if (guard)
            QMetaObject::invokeMethod(guard.data(), [guard] { if (guard) guard->runModeMarked(); }, Qt::QueuedConnection);
    });
}

void FillCommand::runModeMarked()
{
    // The deadline may have ended everything while the marking script ran; in that case phase is
    // Done and nothing more runs.
    if (m_phase != Phase::Running)
        return;
    ProcessWebPage(
        m_page, m_options.mode, context(), this,
        [this](const PageRunResult &run) {
            m_messages += run.process.messages;
            m_runError = run.process.error;
            // Nobody is there to say "submit anyway": the answer is No.
            if (run.process.captchaEmpty) {
                m_messages.append(emptyCaptchaQuestion());
                if (!m_runError)
                    m_runError = emptyCaptchaQuestion();
            }
            afterLastRun(run);
        },
        PageAutomation::After::Read);
}

void FillCommand::afterLastRun(const PageRunResult &run)
{
    m_lastRun = run;
    // With no click there is nothing to wait for. The exit code is 1 when the run reported an
    // error, and 0 otherwise.
    if (run.clicks.isEmpty()) {
        finish(m_runError ? FillExitRunError : FillExitOk, m_runError.value_or(QString()), true);
        return;
    }
    // The click already asked to navigate while the run was going, so the wait starts at once.
    if (m_navigationStarted || m_frameNavigationStarted) {
        waitForNavigation();
        return;
    }
    // The click's form may not have asked to navigate yet: one more round
    // trip lets the page's queued work run, then a short grace follows.
    m_phase = Phase::Settling;
    QPointer<FillCommand> guard(this);
    // A script that does nothing, run only for its round trip through the page.
    m_page->runJavaScript(QStringLiteral("0"), QWebEngineScript::ApplicationWorld, [guard](const QVariant &) {
        if (!guard || guard->m_phase != Phase::Settling)
            return;
        QMetaObject::invokeMethod(guard.data(), [guard] {
            // The grace timer is started only once, and only if no navigation has moved the
            // command out of Settling in the meantime.
            if (guard && guard->m_phase == Phase::Settling && !guard->m_grace.isActive())
                guard->m_grace.start();
        }, Qt::QueuedConnection);
    });
}

void FillCommand::waitForNavigation()
{
    m_phase = Phase::Navigating;
    m_deadline.start(m_options.timeoutMs);
    // The page's own loads report only the top document; a form sent from a
    // frame is followed by watching the frames.
    if (!m_navigationStarted)
        pollFrames();
}

void FillCommand::pollFrames()
{
    // Every frame whose button was clicked has to have moved on.
    QSet<int> clickedFrames;
    // Clicks are grouped by their top-level frame. For example, clicks in frames [1,0] and [1,2]
    // count once, as frame 1. Clicks in the top document add nothing, so at least one new frame is
    // always needed.
    for (const PageClick &click : std::as_const(m_lastRun.clicks)) {
        if (!click.frame.isEmpty())
            clickedFrames.insert(click.frame.first());
    }
    const int needed = qMax(1, int(clickedFrames.size()));
    QPointer<FillCommand> guard(this);
    m_page->runJavaScript(kCountNewFrames, QWebEngineScript::ApplicationWorld, [guard, needed](const QVariant &count) {
        if (!guard)
            return;
        // A result that is not a number gives 0, which just means poll again.
        const int arrived = count.toInt();
        QMetaObject::invokeMethod(guard.data(), [guard, needed, arrived] {
            // Polling stops once the command has left Navigating or the top document itself has
            // started to navigate.
            if (!guard || guard->m_phase != Phase::Navigating || guard->m_navigationStarted)
                return;
            if (arrived >= needed)
                guard->finish(FillExitOk, QString(), true);
            else
                QTimer::singleShot(kFramePollMs, guard.data(), [guard] { if (guard) guard->pollFrames(); });
        }, Qt::QueuedConnection);
    });
}

void FillCommand::finish(int exitCode, const QString &reason, bool withReport)
{
    // finish runs only once. Later timeouts, loads and poll answers find Done and do nothing.
    if (m_phase == Phase::Done)
        return;
    m_phase = Phase::Done;
    m_deadline.stop();
    m_grace.stop();
    // A run error turns a success into exit code 1, whatever ended the wait.
    if (exitCode == FillExitOk && m_runError) {
        exitCode = FillExitRunError;
    }
    QString why = reason;
    if (m_runError && why.isEmpty())
        why = *m_runError;
    QByteArray json;
    if (withReport) {
        // The password is passed so that any field still holding it is masked in the JSON.
        json = QJsonDocument(fillReport(m_pageUrl, m_lastRun, m_messages, m_options.password.value_or(QString())))
                   .toJson(QJsonDocument::Compact);
    }
    emit finished(exitCode, json, why);
}

int runFillCommand(int argc, char *argv[])
{
    // Read before anything else: page and user texts must never be taken
    // for options of the toolkit.
    QStringList arguments;
    // Index 0 is the program and index 1 is "fill"; the command's own arguments start at 2.
    for (int i = 2; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    ParsedFillArguments parsed = parseFillArguments(arguments, QDir::currentPath());
    if (parsed.helpRequested) {
        writeStdout(fillUsage());
        return FillExitOk;
    }
    if (!parsed.options)
        return FillCommandLine().fail(parsed.error);
    if (parsed.options->passwordFromStdin) {
        std::optional<QString> password = readPasswordLine(stdin);
        if (!password)
            return FillCommandLine().fail(QStringLiteral("--password-stdin: no line to read on standard input."));
        parsed.options->password = std::move(password);
    }

    // No window is ever shown: without a platform named, none is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    webengineenv::prepareProcess();
    // QApplication gets only the program's name, so none of the command's arguments reach the
    // toolkit. appArgc and appArgv must stay alive as long as app, which they do in this scope.
    int appArgc = 1;
    char *appArgv[] = {argv[0], nullptr};
    QApplication app(appArgc, appArgv);
    QApplication::setApplicationName(appinfo::DataFolderName);

    // The stored feed information is read first, then the command-line overrides are applied on
    // top of it.
    const FeedInfo feed = fillFeedInfo(readFeedInfo(apppaths::settingsFile(appinfo::FeedFileName)), *parsed.options);
    // Off the record: a script run neither reads nor leaves the user's
    // cookies and logins in the program's profile.
    QWebEngineProfile *profile = webprofile::createOffTheRecordProfile(&app);
    int exitCode = FillExitOk;
    {
        // The command lives in an inner block so its view and page are destroyed before the
        // profile is deleted below.
        FillCommand command(*parsed.options, feed, profile);
        // JSON goes to standard output and the reason to standard error. The code is kept for the
        // return, and the event loop is ended.
        QObject::connect(&command, &FillCommand::finished, &app,
                         [&exitCode](int code, const QByteArray &json, const QString &reason) {
                             if (!json.isEmpty())
                                 writeOut(stdout, json + '\n');
                             if (!reason.isEmpty())
                                 writeOut(stderr, (reason + QLatin1Char('\n')).toLocal8Bit());
                             exitCode = code;
                             QCoreApplication::exit(code);
                         });
        command.start();
        app.exec();
    }
    delete profile;
    // exitCode stays 0 only if the event loop ends without finished being emitted.
    return exitCode;
}

#include "fillcommand.moc"
