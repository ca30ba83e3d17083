// The side panel and the submission commands: site list, Fill Forms, Submit
// form, Login, and the page run behind them.
#include "app/mainwindow.h"

#include "submit/ping/pingform.h"
#include "submit/ping/pingservers.h"

#include "app/about/aboutform.h"
#include "app/checksitesdialog.h"
#include "app/actions.h"
#include "app/fillsession.h"
#include "app/about/caption.h"
#include "core/appinfo.h"
#include "core/apppaths.h"
#include "core/messages.h"
#include "app/openargument.h"
#include "core/runningflag.h"
#include "app/singleinstance.h"
#include "app/ledgerrecorder.h"
#include "browser/tabmanager.h"
#include "browser/zktabsheet.h"
#include "submit/dragsource.h"
#include "submit/pageprocessor.h"
#include "submit/ping/ledgerpinghistory.h"
#include "submit/ping/pingform.h"
#include "submit/ping/pingservers.h"
#include "submit/smartmatcher.h"
#include "ui/page95control.h"
#include "browser/favoritesmenu.h"
#include "submit/update/pinglistupdate.h"
#include "submit/update/sitelistupdate.h"
#include "submit/update/updateform.h"
#include "core/apperror.h"
#include "submit/setupunit.h"
#include "ui/coolbar.h"
#include "ui/ieaddress.h"
#include "ui/typedaddresses.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

// Reads the site list file into m_sites and rebuilds both list widgets from it, so that row i of
// SiteListBox (captions), row i of ListBox1 (addresses) and m_sites[i] always describe the same
// site. SiteListBox's signals are blocked while it is cleared and refilled, so no row-change
// signal reaches its slots halfway through.
void TfrmBrwMain::LoadSiteList()
{
    m_sites = readSiteListFile(apppaths::siteListFile());
    const QSignalBlocker blocker(SiteListBox);
    SiteListBox->clear();
    ListBox1->clear();
    for (const SiteEntry &entry : std::as_const(m_sites)) {
        SiteListBox->addItem(entry.caption);
        ListBox1->addItem(entry.address);
    }
    // The new rows still need their state icons; this also hands the new list to the recorder and
    // the ledger.
    refreshSiteRows();
}

void TfrmBrwMain::SiteListBoxClick()
{
    // currentRow() is -1 when nothing is selected, and the bounds check covers a list widget that
    // is briefly out of step with m_sites.
    const int row = SiteListBox->currentRow();
    if (row < 0 || row >= m_sites.size())
        return;
    // Opens the site through OpenSite, which looks the entry up by its ledger key rather than by
    // row.
    OpenSite(m_sites[row].caption);
}

void TfrmBrwMain::OpenUrl(const QString &address)
{
    m_tabs->OpenUrl(address);
}

TzkWebTabSheet *TfrmBrwMain::currentTab() const
{
    return m_tabs->currentTab();
}

void TfrmBrwMain::ToolButton7Click()
{
    // All three page commands act on the current tab only and do nothing while no tab is open.
    if (TzkWebTabSheet *tab = m_tabs->currentTab())
        ProcessPage(tab->WebBrowser(), QStringLiteral("fill"), RunErrors::Drop);
}

void TfrmBrwMain::UndoFillClick()
{
    if (FillSession *session = FillSession::of(m_tabs->currentTab()))
        session->undo();
}

void TfrmBrwMain::ToolButton9Click()
{
    if (TzkWebTabSheet *tab = m_tabs->currentTab())
        ProcessPage(tab->WebBrowser(), QStringLiteral("submit"), RunErrors::Report);
}

void TfrmBrwMain::Button1Click()
{
    if (TzkWebTabSheet *tab = m_tabs->currentTab())
        ProcessPage(tab->WebBrowser(), QStringLiteral("login"), RunErrors::Report);
}

void TfrmBrwMain::ProcessPage(TzkEmbeddedWb *browser, const QString &mode, RunErrors errors,
                              bool submitDespiteEmptyCaptcha)
{
    if (!browser)
        return;
    // The page run is asynchronous: everything that reads the result happens in the callback
    // passed to ProcessWebPage below.
    ProcessContext context;
    context.feed = FeedInfo_;
    // The side panel's texts are read when the routine needs them and kept
    // nowhere else.
    context.userName = [edit = QPointer<QLineEdit>(Edit1)] { return edit ? edit->text() : QString(); };
    // Each lambda captures a QPointer, so it gives an empty text instead of touching a deleted
    // edit if the run reads it late.
    context.password = [edit = QPointer<QLineEdit>(Edit2)] { return edit ? edit->text() : QString(); };
    context.submitDespiteEmptyCaptcha = submitDespiteEmptyCaptcha;
    // "fill" is Fill Forms (the user asked); "" the fill on page load.
    const bool userAsked = !mode.isEmpty();
    // Mode "fill" gives routine "" with userAsked true, and mode "" gives routine "" with
    // userAsked false. Both run the same fill routine and differ only in how the fill bar presents
    // the result; "submit" and "login" pass through unchanged.
    const QString routine = mode == QLatin1String("fill") ? QString() : mode;
    // With the name-keyword rules the fill bar says how many fields the smart
    // matcher would have filled otherwise.
    if (routine.isEmpty() && !context.feed.SmartFill)
        context.smartWouldDiffer = SmartWouldDiffer;
    // The browser may be destroyed before the callback runs, so every use inside the callback goes
    // through this guard.
    QPointer<TzkEmbeddedWb> guard(browser);
    // Fill and login runs open a fill session, and runStarting is told whether this run is a
    // login. Submit runs bypass the session.
    if (routine != QLatin1String("submit") && browser->Sheet())
        FillSession::of(browser->Sheet())->runStarting(routine == QLatin1String("login"));
    ProcessWebPage(browser->Document(), routine, context, this,
                   [this, guard, routine, userAsked, errors](const PageRunResult &run) {
        if (m_recorder && guard)
            m_recorder->pageRun(guard, routine, run);
        for (const QString &message : run.process.messages)
            messages().inform(message);
        // Messages are always shown. The error itself is reported only for Report; the fill
        // command passes Drop.
        if (run.process.error && errors == RunErrors::Report)
            reportError(*run.process.error);
        if (routine == QLatin1String("submit")) {
            // No keeps the page as it is.
            if (run.process.captchaEmpty && guard && messages().confirm(emptyCaptchaQuestion()))
                ProcessPage(guard, routine, errors, true);
            // Submit results never reach the fill session.
            return;
        }
        if (guard && guard->Sheet()) {
            FillSession *session = FillSession::of(guard->Sheet());
            session->showFill(run, userAsked, !FeedInfo_.SmartFill);
            // The callback runs after every fill. Without UniqueConnection, each run would add
            // another connection, and one request would call UseSmartFillingClick several times.
            connect(session, &FillSession::useSmartRequested, this, &TfrmBrwMain::UseSmartFillingClick,
                    Qt::UniqueConnection);
        }
    });
}

void TfrmBrwMain::UseSmartFillingClick()
{
    // The method only works as a slot of a FillSession whose parent is a tab; called any other
    // way, sender() gives no session and the method returns.
    auto *session = qobject_cast<FillSession *>(sender());
    TzkWebTabSheet *tab = session ? qobject_cast<TzkWebTabSheet *>(session->parent()) : nullptr;
    if (!tab)
        return;
    // The choice is the one of the RSS feeds dialog, kept in rssetup.ini.
    FeedInfo info = FeedInfo_;
    info.SmartFill = true;
    try {
        // The setting is written to the file before FeedInfo_ changes, so a failed write leaves
        // the window's settings and the file in agreement.
        writeFeedInfo(apppaths::settingsFile(appinfo::FeedFileName), info);
    } catch (const AppError &error) {
        reportError(error.text());
        return;
    }
    FeedInfo_ = info;
    if (m_setupForm)
        m_setupForm->LoadFeedInfo();
    // The smart matcher keeps what fields hold: the name-keyword fill is
    // taken back first.
    QPointer<TzkWebTabSheet> guard(tab);
    // The new fill starts only in undo's completion, after the earlier fill's values have been
    // restored; the guard skips it if the tab was closed meanwhile.
    session->undo([this, guard] {
        if (guard)
            ProcessPage(guard->WebBrowser(), QStringLiteral("fill"), RunErrors::Drop);
    });
}

void TfrmBrwMain::EditSoftwareinformations1Click()
{
    if (m_setupForm)
        m_setupForm->exec();
}

void TfrmBrwMain::PingServices1Click()
{
    // The ping form and its history are created on first use and reused afterwards.
    if (!m_ping) {
        // The window's own ledger keeps the pings with the rest of the work.
        if (m_ledger)
            m_pingHistory = std::make_unique<LedgerPingHistory>(*m_ledger);
        else
            m_pingHistory = std::make_unique<UserLedgerPingHistory>();
        // pingservers.dat lives beside rsssites.dat.
        m_ping = new PingForm([this] { return FeedInfo_; },
                              [] { return apppaths::listFile(PingServersFileName); }, m_pingHistory.get(),
                              [] { return QDateTime::currentDateTimeUtc(); }, this);
    }
    m_ping->startRun(false);
}

void TfrmBrwMain::UpdatePingServers()
{
    const QUrl url = pingServersDownloadUrl(m_iniPath);
    // When no download address is configured, nothing is updated.
    if (url.isEmpty())
        return;
    // The updater is created once and reused for every later update.
    if (!m_pingListUpdate)
        m_pingListUpdate = new PingListUpdate(this);
    m_pingListUpdate->start(url, apppaths::listFile(PingServersFileName));
}

void TfrmBrwMain::CheckAllSites()
{
    // One check at a time: asking again shows the one running.
    if (m_siteCheck && m_siteCheck->isRunning()) {
        m_siteCheck->show();
        m_siteCheck->raise();
        m_siteCheck->activateWindow();
        return;
    }
    // The previous dialog is finished or null at this point; deleting null does nothing.
    delete m_siteCheck;
    QStringList addresses;
    for (const SiteEntry &entry : std::as_const(m_sites)) {
        if (!entry.caption.isEmpty())
            addresses.append(entry.caption);
    }
    // The ledger tells the site list of every result (icons and tool tips).
    m_siteCheck = new CheckSitesDialog(addresses, FeedInfo_, m_ledger, this);
    m_siteCheck->setTimeoutMs(m_siteCheckTimeoutMs);
    m_siteCheck->start();
}

CheckSitesDialog *TfrmBrwMain::siteCheckDialog() const
{
    return m_siteCheck;
}
