// The side panel and the submission commands: site list, Fill Forms, Submit
// form, Login, and the page run behind them.
#include "app/mainwindow.h"

#include "submit/ping/ledgerpinghistory.h"
#include "submit/ping/pingform.h"
#include "submit/ping/pingservers.h"

#include "app/about/aboutform.h"
#include "app/actions.h"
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

void TfrmBrwMain::LoadSiteList()
{
    m_sites = readSiteListFile(QDir::current().filePath(appinfo::SiteListFileName));
    const QSignalBlocker blocker(SiteListBox);
    SiteListBox->clear();
    ListBox1->clear();
    for (const SiteEntry &entry : std::as_const(m_sites)) {
        SiteListBox->addItem(entry.caption);
        ListBox1->addItem(entry.address);
    }
    refreshSiteRows();
}

void TfrmBrwMain::SiteListBoxClick()
{
    const int row = SiteListBox->currentRow();
    if (row < 0 || row >= m_sites.size())
        return;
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
    if (TzkWebTabSheet *tab = m_tabs->currentTab())
        ProcessPage(tab->WebBrowser(), QString(), RunErrors::Drop);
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

void TfrmBrwMain::ProcessPage(TzkEmbeddedWb *browser, const QString &mode, RunErrors errors)
{
    if (!browser)
        return;
    ProcessContext context;
    context.feed = FeedInfo_;
    // The side panel's texts are read when the routine needs them and kept
    // nowhere else.
    context.userName = [edit = QPointer<QLineEdit>(Edit1)] { return edit ? edit->text() : QString(); };
    context.password = [edit = QPointer<QLineEdit>(Edit2)] { return edit ? edit->text() : QString(); };
    ProcessWebPage(browser->Document(), mode, context, this,
                   [this, errors, mode, target = QPointer<TzkEmbeddedWb>(browser)](const PageRunResult &run) {
        if (m_recorder && target)
            m_recorder->pageRun(target, mode, run);
        for (const QString &message : run.process.messages)
            messages().inform(message);
        if (run.process.error && errors == RunErrors::Report)
            reportError(*run.process.error);
    });
}

void TfrmBrwMain::EditSoftwareinformations1Click()
{
    if (m_setupForm)
        m_setupForm->exec();
}

void TfrmBrwMain::PingServices1Click()
{
    if (!m_ping) {
        m_pingHistory = std::make_unique<UserLedgerPingHistory>();
        // pingservers.dat lives beside rsssites.dat, in the current directory.
        m_ping = new PingForm([this] { return FeedInfo_; },
                              [] { return QDir::current().filePath(PingServersFileName); }, m_pingHistory.get(),
                              [] { return QDateTime::currentDateTimeUtc(); }, this);
    }
    m_ping->startRun(false);
}

void TfrmBrwMain::UpdatePingServers()
{
    const QUrl url = pingServersDownloadUrl(m_iniPath);
    if (url.isEmpty())
        return;
    if (!m_pingListUpdate)
        m_pingListUpdate = new PingListUpdate(this);
    m_pingListUpdate->start(url, QDir::current().filePath(PingServersFileName));
}
