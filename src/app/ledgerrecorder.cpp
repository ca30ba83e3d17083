/*
 * Turns the tab manager's page runs, finished loads and failed navigations into ledger records for
 * the configured sites. setSites builds host and key lists beside the site list, and siteFor uses
 * them to map a control and its address to one site caption. A submit run only marks the control
 * with a dynamic property. The next documentCompleted for that control records the submission,
 * with the answer page's title and the path of an MHTML copy saved in the ledger's answers folder.
 * Fill, login-page and plain-open runs are recorded at once, and navigation failures as they
 * arrive.
 */
#include "app/ledgerrecorder.h"

#include "browser/tabmanager.h"
#include "browser/zktabsheet.h"
#include "ui/page95control.h"
#include "submit/ledger/ledger.h"
#include "submit/pageprocessor.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>

namespace {
// Set on a control whose Submit form clicked: its next document is the answer.
const char *const AwaitingAnswer = "varembraAwaitingAnswer";
} // namespace

// Neither pointer is deleted here. The ledger may be null, and every recording method then returns
// without effect. The tab manager must not be null, because it is connected here and used
// unchecked by hasTabFor.
LedgerRecorder::LedgerRecorder(Ledger *ledger, TabManager *tabs, QObject *parent)
    : QObject(parent)
    , m_ledger(ledger)
    , m_tabs(tabs)
{
    // Queued behind the window's own handler, which starts the page's fill.
    connect(tabs, &TabManager::documentCompleted, this, &LedgerRecorder::documentCompleted);
    connect(tabs, &TabManager::navigateFailed, this, &LedgerRecorder::navigateFailed);
}

// Rebuilds both lists in step with the site list, so that m_hosts[i] and m_keys[i] always describe
// m_sites[i]; siteFor relies on that. A caption without a scheme, such as "example.com", parses as
// a path and gives an empty host, so no page host ever matches that entry.
void LedgerRecorder::setSites(const QList<SiteEntry> &sites)
{
    m_sites = sites;
    m_hosts.clear();
    m_keys.clear();
    for (const SiteEntry &entry : sites) {
        m_hosts.append(QUrl(entry.caption).host().toLower());
        m_keys.append(ledgerSiteKey(entry.caption));
    }
}

QString LedgerRecorder::siteFor(const TzkEmbeddedWb *browser, const QUrl &url) const
{
    if (!browser)
        return {};
    if (!browser->WorkSite().isEmpty())
        return browser->WorkSite();
    const QString host = url.host().toLower();
    if (host.isEmpty())
        return {};
    int match = -1;
    for (int i = 0; i < m_sites.size(); ++i) {
        if (m_hosts[i] != host)
            continue;
        if (match >= 0 && m_keys[match] != m_keys[i])
            return {}; // more than one site on that host: nobody can tell which
        match = i;
    }
    return match < 0 ? QString() : m_sites[match].caption;
}

// Browsers not yet placed in a tab are checked as well as every tab's browser. Sites are compared
// by ledger key rather than by caption.
bool LedgerRecorder::hasTabFor(const QString &site) const
{
    const QString key = ledgerSiteKey(site);
    QList<TzkEmbeddedWb *> browsers = m_tabs->unplacedBrowsers();
    for (int i = 0; i < m_tabs->tabCount(); ++i) {
        if (TzkWebTabSheet *tab = m_tabs->tabAt(i); tab && tab->WebBrowser())
            browsers.append(tab->WebBrowser());
    }
    for (const TzkEmbeddedWb *browser : std::as_const(browsers)) {
        const QString worksFor = siteFor(browser, browser->url());
        if (!worksFor.isEmpty() && ledgerSiteKey(worksFor) == key)
            return true;
    }
    return false;
}

// pageRunSeen is emitted for every run that gets past the null checks, even when the site is
// empty, so listeners also hear about runs that record nothing.
void LedgerRecorder::pageRun(TzkEmbeddedWb *browser, const QString &mode, const PageRunResult &run)
{
    if (!browser || !m_ledger)
        return;
    const QUrl url = browser->url();
    const QString site = siteFor(browser, url);
    emit pageRunSeen(browser, site);
    if (site.isEmpty())
        return;
    // A submit run is recorded later, and only when it clicked at least once without a processing
    // error. A login run is never recorded.
    if (mode == u"submit") {
        // Submitted once the answer page has loaded.
        if (!run.clicks.isEmpty() && !run.process.error)
            browser->setProperty(AwaitingAnswer, true);
        return;
    }
    if (mode == u"login")
        return;
    // Any other mode counts as the fill. Filled fields take precedence over a password field,
    // which takes precedence over a plain open.
    const QString address = url.toString();
    if (!run.filledFields.isEmpty())
        m_ledger->recordFilled(site, address, run.filledFields);
    else if (run.hasPasswordField)
        m_ledger->recordLogin(site, address);
    else
        m_ledger->recordOpened(site, address);
}

// Runs for every completed load but acts only on a control flagged by a submit run. The flag is
// cleared first, so only the first document after the click counts as the answer, even when the
// site lookup then fails and nothing is recorded.
void LedgerRecorder::documentCompleted(TzkEmbeddedWb *browser)
{
    if (!browser || !m_ledger || !browser->property(AwaitingAnswer).toBool())
        return;
    browser->setProperty(AwaitingAnswer, false);
    const QString site = siteFor(browser, browser->url());
    if (site.isEmpty())
        return;
    m_ledger->recordSubmitted(site, browser->url().toString(), browser->title(), saveAnswerCopy(browser));
}

// Returns the copy's path, or an empty string when the control has no page, the ledger is not
// writable or the folder cannot be created. QWebEnginePage::save does not wait, so the path is
// returned before the file surely exists.
QString LedgerRecorder::saveAnswerCopy(TzkEmbeddedWb *browser)
{
    QWebEnginePage *page = browser->Document();
    if (!page || !m_ledger->isWritable())
        return {};
    const QString folder = m_ledger->answersDirectory();
    if (!QDir().mkpath(folder))
        return {};
    QString host = browser->url().host();
    // Every character other than a letter, digit, dot or hyphen becomes an underscore, so an IPv6
    // host such as ::1 gives __1 and the result stays a plain file name.
    host.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9.-]")), QStringLiteral("_"));
    // A UTC stamp down to milliseconds keeps two answers from the same host apart. The name is
    // host-stamp.mhtml, with "page" in place of an empty host.
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    const QString path = QDir(folder).filePath(QStringLiteral("%1-%2.mhtml").arg(host.isEmpty() ? QStringLiteral("page") : host, stamp));
    page->save(path, QWebEngineDownloadRequest::MimeHtmlSaveFormat);
    return path;
}

// The failed address, not the control's current url, is what gets matched to a site and recorded.
void LedgerRecorder::navigateFailed(TzkEmbeddedWb *browser, const QUrl &url, const QString &errorText)
{
    if (!browser || !m_ledger)
        return;
    const QString site = siteFor(browser, url);
    if (!site.isEmpty())
        m_ledger->recordFailed(site, url.toString(), errorText);
}
