/*
 * Keeps the tabs of the tab control `pc` and the one current tab that commands act on, in
 * m_current. An address opens in a bare browser control that joins a new tab only at its first
 * navigation; TzkEmbeddedWb calls back through the TabHost methods NewTab, RequestCloseTab and
 * ReleaseBareBrowser. Bare controls waiting for that navigation are tracked in m_bare, each with
 * its own release timer. Signals report the changes of the current tab, so the window updates its
 * address box, caption and command states.
 */
#include "browser/tabmanager.h"

#include "core/messages.h"
#include "core/runningflag.h"
#include "browser/zktabsheet.h"
#include "ui/page95control.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>

namespace {
constexpr int MaxAddressBoxLength = 255;
}

QString addressBoxText(const QString &locationUrl)
{
    if (locationUrl.isEmpty())
        return QString();
    if (!locationUrl.contains(QLatin1String("res:")))
        return locationUrl;
    const qsizetype web = locationUrl.indexOf(QLatin1String("http:"));
    return (web >= 0 ? locationUrl.mid(web) : locationUrl).left(MaxAddressBoxLength);
}

TabManager::TabManager(TPage95Control *pc, QObject *parent)
    : QObject(parent)
    , m_pc(pc)
    , m_modifiers([] { return QGuiApplication::queryKeyboardModifiers(); })
{
    // While the control switches pages there is no current tab; the "changed" signal then makes
    // the newly active page current.
    connect(pc, &TPage95Control::changing, this, [this] { SetCurrentTab(nullptr); });
    connect(pc, &TPage95Control::changed, this, &TabManager::onPcChange);
}

TabManager::~TabManager()
{
    // The tabs' browsers report to this object: they go first, whichever of
    // the two the owner destroys first.
    if (m_pc) {
        while (m_pc->PageCount() > 0) {
            QWidget *page = m_pc->Pages(0);
            m_pc->removePage(page);
            delete page;
        }
    }
    // A control placed in a tab belongs to its sheet and went with the pages above; only unplaced
    // ones, which have no parent, are deleted here.
    for (const QPointer<TzkEmbeddedWb> &browser : std::as_const(m_bare)) {
        if (browser && !browser->Sheet())
            delete browser.data();
    }
}

int TabManager::tabCount() const
{
    return m_pc->PageCount();
}

TzkWebTabSheet *TabManager::tabAt(int index) const
{
    return qobject_cast<TzkWebTabSheet *>(m_pc->Pages(index));
}

void TabManager::OpenUrl(const QString &address, const QString &workSite)
{
    if (address.isEmpty())
        return;
    emit addressShown(address);
    // The current tab is reused only when there is one; its work site changes only for a non-empty
    // `workSite`, while a new control always gets `workSite`, even an empty one.
    if ((m_modifiers() & Qt::ControlModifier) && m_current) {
        if (!workSite.isEmpty() && m_current->WebBrowser())
            m_current->WebBrowser()->setWorkSite(workSite);
        m_current->Navigate(address);
        return;
    }
    // The control moves into a new tab at its first navigation event.
    TzkEmbeddedWb *browser = CreateBareBrowser();
    browser->setWorkSite(workSite);
    browser->Navigate2(address);
}

void TabManager::NewPage()
{
    OpenUrl(QStringLiteral("about:blank"));
}

TzkWebTabSheet *TabManager::NewTab()
{
    auto *sheet = new TzkWebTabSheet(m_pc, *this);
    m_pc->addPage(sheet, QString());
    // Each sheet's signals reach the window only while that sheet is current.
    connect(sheet, &TzkWebTabSheet::stateChanged, this, [this, sheet] {
        if (sheet == m_current)
            emit commandStateChanged();
    });
    connect(sheet, &TzkWebTabSheet::titleChanged, this, [this, sheet] {
        if (sheet == m_current)
            emit captionUpdateRequested();
    });
    connect(sheet, &TzkWebTabSheet::addressCommitted, this, [this, sheet](const QString &location) {
        const QString address = addressBoxText(location);
        if (sheet == m_current && !address.isEmpty())
            emit currentAddressCommitted(address);
    });
    m_pc->setActivePage(sheet);
    SetCurrentTab(sheet);
    return sheet;
}

void TabManager::CloseTab(TzkWebTabSheet *page)
{
    if (!page || m_pc->indexOf(page) < 0)
        return;
    // With a single tab there is no neighbour to switch to, so the tab bar is left without a
    // current tab.
    if (m_pc->PageCount() == 1) {
        m_pc->removePage(page);
        delete page;
        SetCurrentTab(nullptr);
        emit captionUpdateRequested();
        emit lastTabClosed();
        return;
    }
    const bool wasCurrent = page == m_current;
    const int index = m_pc->indexOf(page);
    // The left neighbour, or the last tab when the first is closed: with three tabs, closing index
    // 0 picks index 2.
    QWidget *neighbour = m_pc->Pages(index > 0 ? index - 1 : m_pc->PageCount() - 1);
    m_pc->removePage(page);
    delete page;
    if (wasCurrent) {
        m_pc->setActivePage(neighbour);
        SetCurrentTab(qobject_cast<TzkWebTabSheet *>(neighbour));
        // The second call makes m_current match whatever page the control reports as active after
        // the switch.
        SetCurrentTab(qobject_cast<TzkWebTabSheet *>(m_pc->ActivePage()));
    } else {
        // Only the tab count changed, which the command rules read.
        emit commandStateChanged();
    }
    m_pc->update();
}

void TabManager::SetCurrentTab(TzkWebTabSheet *page)
{
    m_current = page;
    emit currentTabChanged(page);
    emit commandStateChanged();
    if (!page || !page->WebBrowser())
        return;
    const QString address = addressBoxText(page->WebBrowser()->LocationURL());
    if (!address.isEmpty()) {
        emit addressShown(address);
        emit captionUpdateRequested();
    }
    page->FocusPage();
}

void TabManager::SelectNextTab(bool forward)
{
    const int count = m_pc->PageCount();
    if (count < 2)
        return;
    // A current tab the control no longer holds counts as none. Forward then starts at the first
    // tab and backward at the last; backward from index 0 with three tabs gives (0+3-1)%3 = 2.
    const int current = m_current ? m_pc->indexOf(m_current) : -1;
    int target;
    if (current < 0)
        target = forward ? 0 : count - 1;
    else
        target = forward ? (current + 1) % count : (current + count - 1) % count;
    m_pc->setActivePage(m_pc->Pages(target));
    SetCurrentTab(tabAt(target));
}

void TabManager::CloseAllTabs()
{
    if (!messages().confirm(tr("Do you really want to close all windows?")))
        return;
    // Shutdown clears the flag before it gets here; it must stay clear then.
    const bool wasRunning = runningFlag();
    setRunningFlag(false);
    // Stops when no tab is current, even if pages remain, so the loop cannot spin on a tab it
    // can't close.
    while (m_pc->PageCount() > 0 && m_current) {
        CloseTab(m_current);
        // Lets pages' own close requests and navigation events run between
        // closes; while the flag is clear they cannot open new tabs.
        QCoreApplication::processEvents();
    }
    // Restored only to its earlier value, so a shutdown that had cleared it keeps it clear.
    setRunningFlag(wasRunning);
}

void TabManager::DuplicatePage()
{
    if (m_current && m_current->WebBrowser())
        OpenUrl(m_current->WebBrowser()->LocationURL());
}

void TabManager::FocusCurrentPage()
{
    if (m_current)
        m_current->FocusPage();
}

void TabManager::setModifierSource(ModifierSource source)
{
    m_modifiers = std::move(source);
}

QList<TzkEmbeddedWb *> TabManager::unplacedBrowsers() const
{
    QList<TzkEmbeddedWb *> result;
    for (const QPointer<TzkEmbeddedWb> &browser : m_bare) {
        if (browser && !browser->Sheet())
            result.append(browser);
    }
    return result;
}

TzkEmbeddedWb *TabManager::CreateBareBrowser()
{
    // Destroyed and already placed entries are dropped first, so the list holds only controls
    // still waiting.
    m_bare.removeIf([](const QPointer<TzkEmbeddedWb> &b) { return !b || b->Sheet(); });
    auto *browser = new TzkEmbeddedWb(*this);
    m_bare.append(browser);
    // A pop-up that never loads anything would otherwise stay forever.
    QTimer::singleShot(m_unplacedTimeout, browser, [this, browser] { ReleaseBareBrowser(browser); });
    return browser;
}

void TabManager::RequestCloseTab(TzkWebTabSheet *sheet)
{
    // Queued so the close runs after the browser's own event returns. The QPointer and the index
    // check skip tabs that are already gone.
    QMetaObject::invokeMethod(
        this,
        [this, tab = QPointer<TzkWebTabSheet>(sheet)] {
            if (tab && m_pc->indexOf(tab) >= 0)
                CloseTab(tab);
        },
        Qt::QueuedConnection);
}

bool TabManager::IsCurrentTab(const TzkWebTabSheet *sheet) const
{
    // A null sheet never counts as current, even when no tab is current.
    return sheet && sheet == m_current;
}

void TabManager::DocumentCompleted(TzkEmbeddedWb *browser)
{
    emit documentCompleted(browser);
}

void TabManager::NavigateFailed(TzkEmbeddedWb *browser, const QUrl &url, const QString &errorText)
{
    emit navigateFailed(browser, url, errorText);
}

void TabManager::ReleaseBareBrowser(TzkEmbeddedWb *browser)
{
    // A placed control belongs to its sheet and stays. deleteLater, because this can run inside
    // the control's own navigation or close event.
    if (!browser || browser->Sheet())
        return;
    m_bare.removeAll(browser);
    browser->deleteLater();
}

void TabManager::onPcChange()
{
    SetCurrentTab(qobject_cast<TzkWebTabSheet *>(m_pc->ActivePage()));
}
