/*
 * Keeps one FillSession per tab as a direct child of the tab. runStarting and showFill point it at
 * the tab's current page and store the report and undo operations. A loadStarted connection on
 * that page ends the session, except that a login's answer page keeps the bar without the undo.
 * undo() replays the stored operations and then calls its continuation.
 */
#include "app/fillsession.h"

#include "browser/zktabsheet.h"
#include "core/messages.h"
#include "submit/fillmarks.h"
#include "submit/pageprocessor.h"
#include "ui/fillbar.h"

#include <QWebEnginePage>

FillSession *FillSession::of(TzkWebTabSheet *tab)
{
    if (!tab)
        return nullptr;
    // Only a direct child counts. The new session is parented to the tab, so the next call finds
    // it there.
    if (auto *session = tab->findChild<FillSession *>(QString(), Qt::FindDirectChildrenOnly))
        return session;
    return new FillSession(tab);
}

FillSession::FillSession(TzkWebTabSheet *tab)
    : QObject(tab)
    , m_tab(tab)
{
    FillBar *bar = tab->fillBar();
    // Closing the bar takes the outlines away; the undo stays possible.
    connect(bar, &FillBar::closed, this, [this] { fillmarks::clear(page()); });
    connect(bar, &FillBar::useSmartRequested, this, &FillSession::useSmartRequested);
}

QWebEnginePage *FillSession::page() const
{
    return m_page;
}

void FillSession::end()
{
    if (m_tab)
        m_tab->fillBar()->hide();
    fillmarks::clear(page());
    m_undo.clear();
    m_report = FillReport();
}

void FillSession::watch(QWebEnginePage *page)
{
    // Watching the same page again keeps the existing connection instead of adding a second one.
    if (page == m_page)
        return;
    // The old page's watch is always dropped; a null page leaves nothing watched.
    disconnect(m_pageWatch);
    m_page = page;
    if (page)
        m_pageWatch = connect(page, &QWebEnginePage::loadStarted, this, &FillSession::pageLoadStarted);
}

void FillSession::pageLoadStarted()
{
    // A new page in the tab ends the fill: its fields are gone. The answer
    // to a login keeps the login's bar, but nothing is left to undo.
    if (m_keepOverNextLoad) {
        m_keepOverNextLoad = false;
        m_undo.clear();
        return;
    }
    end();
}

void FillSession::runStarting(bool login)
{
    if (!m_tab || !m_tab->WebBrowser())
        return;
    watch(m_tab->WebBrowser()->Document());
    m_keepOverNextLoad = login;
}

void FillSession::showFill(const PageRunResult &run, bool userAsked, bool offerSmart)
{
    if (!m_tab || !m_tab->WebBrowser())
        return;
    // For a login, the keep flag is cleared once its answer page starts loading. So with the flag
    // already false and clicks made, the fields that were filled are already gone.
    const bool answerLoading = m_keepOverNextLoad == false && !run.clicks.isEmpty();
    // Without clicks, no answer page is expected, so the next load ends the session as usual.
    if (run.clicks.isEmpty())
        m_keepOverNextLoad = false;
    watch(m_tab->WebBrowser()->Document());
    const FillReport &report = run.process.fill;
    const bool somethingToSay = report.changedAnything() || !report.skippedInvisible.isEmpty() || report.captcha;
    // An automatic fill with nothing to report leaves the earlier report, bar and undo untouched.
    if (!userAsked && !somethingToSay)
        return;
    m_report = report;
    // A login whose answer page has begun to load has nothing to undo.
    m_undo = answerLoading ? QList<DocumentOp>() : run.undo;
    m_tab->fillBar()->showReport(fillSummaryText(report), fillDetailsText(report),
                                 offerSmart && report.smartWouldDiffer > 0);
    fillmarks::mark(m_page, report);
    // When there is a captcha field, focus moves to it so the user can type the answer.
    if (report.captchaField) {
        fillmarks::focus(m_page, *report.captchaField);
        m_tab->FocusPage();
    }
}

void FillSession::undo(std::function<void()> then)
{
    if (m_undo.isEmpty() || !m_page) {
        if (then)
            then();
        return;
    }
    // These copies survive end(), which clears the undo list and the outlines.
    const QList<DocumentOp> undo = m_undo;
    QPointer<QWebEnginePage> page = m_page;
    end();
    // When replaying the operations fails, the error is reported and `then` is skipped.
    UndoPageChanges(page, undo, this, [then = std::move(then)](const PageRunResult &run) {
        if (run.process.error)
            reportError(*run.process.error);
        else if (then)
            then();
    });
}
