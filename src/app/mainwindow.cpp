#include "app/mainwindow.h"

#include "app/about/aboutform.h"
#include "app/actions.h"
#include "app/about/caption.h"
#include "core/appinfo.h"
#include "core/apppaths.h"
#include "core/messages.h"
#include "app/openargument.h"
#include "core/runningflag.h"
#include "app/singleinstance.h"
#include "browser/tabmanager.h"
#include "browser/zktabsheet.h"
#include "submit/dragsource.h"
#include "submit/pageprocessor.h"
#include "ui/menubarbutton.h"
#include "ui/windowmanager.h"
#include "ui/page95control.h"
#include "browser/favoritesmenu.h"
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

TfrmBrwMain::TfrmBrwMain(QWidget *parent)
    : QMainWindow(parent)
    , m_iniPath(apppaths::settingsFile(appinfo::SettingsFileName))
{
    setObjectName(QStringLiteral("frmBrwMain"));
    setWindowTitle(appinfo::ProductTitle);
    resize(812, 582);
    move(201, 149);

    createActions();
    createMenus();

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    cbMainMenu = new TCoolBar(central);
    cbMainMenu->setObjectName(QStringLiteral("cbMainMenu"));
    layout->addWidget(cbMainMenu);
    // The bands exist before the start-up settings put them into the bar.
    createMenuBar();
    createAddressBand();
    createButtonBand();

    spl = new QSplitter(Qt::Horizontal, central);
    spl->setObjectName(QStringLiteral("spl"));
    spl->setHandleWidth(3);
    spl->setChildrenCollapsible(false);
    spl->addWidget(createSidePanel());
    pc = new TPage95Control(spl);
    pc->setObjectName(QStringLiteral("pc"));
    spl->addWidget(pc);
    m_tabs = new TabManager(pc, this);
    connect(m_tabs, &TabManager::addressShown, cmbURL, &TIEAddress::setAddress);
    connect(m_tabs, &TabManager::currentAddressCommitted, cmbURL, &TIEAddress::showPageAddress);
    connect(m_tabs, &TabManager::captionUpdateRequested, this, &TfrmBrwMain::UpdateCaption);
    connect(m_tabs, &TabManager::commandStateChanged, this, &TfrmBrwMain::updateCommandState);
    // Every page that finishes loading in any tab is filled at once; a
    // failure there must never disturb the tab, so it is dropped.
    connect(m_tabs, &TabManager::documentCompleted, this,
            [this](TzkEmbeddedWb *browser) { ProcessPage(browser, QString(), RunErrors::Drop); });
    connect(qApp, &QApplication::focusChanged, this, &TfrmBrwMain::updateCommandState);
    pc->setPopupActions(proxyAction(action(QStringLiteral("actClosePage")), QStringLiteral("Close current tab")),
                        action(QStringLiteral("actCloseAll")));
    m_hook = new AppMessageHook(this, this, this);
    updateCommandState();
    spl->setStretchFactor(0, 0);
    spl->setStretchFactor(1, 1);
    layout->addWidget(spl, 1);
    setCentralWidget(central);

    m_about = new TAboutForm(m_links, this);
    m_about->hide();
    m_update = new TUpdateForm(
        this, [] { return apppaths::siteListFile(); },
        [this] { return siteListDownloadUrl(m_iniPath); }, [this] { close(); });
    m_update->hide();

    OneInstance = new TOneInstance(this);
    OneInstance->setWindow(this);
    connect(OneInstance, &TOneInstance::instanceStarted, this, &TfrmBrwMain::OnlyOneInstanceStarted);

    m_favorites = new FavoritesMenu(favoritesRoot(), m_iniPath, this, popFavorite);
    connect(m_favorites, &FavoritesMenu::openUrlRequested, this, &TfrmBrwMain::OpenUrl);
    connect(m_favorites, &FavoritesMenu::hotUrlRequested, this, &TfrmBrwMain::OpenHotUrl);
    connect(m_favorites, &FavoritesMenu::addFavoriteRequested, this, [this] {
        // Needs a current tab with an address; the dialog offers its title.
        TzkWebTabSheet *tab = m_tabs->currentTab();
        if (!tab || !tab->WebBrowser())
            return;
        m_favorites->addFavorite(tab->WebBrowser()->LocationName(), tab->WebBrowser()->LocationURL());
    });

    setupLedger();
    frmBmpCaptionCreate();
}

TfrmBrwMain::~TfrmBrwMain()
{
    frmBmpCaptionDestroy();
    // What the base class and the children do from here on (hiding a window
    // that is still shown moves the focus, the tab manager closes its tabs)
    // must not reach this half-destroyed window.
    disconnect(qApp, nullptr, this, nullptr);
    disconnect(m_tabs, nullptr, this, nullptr);
    delete m_tabs;
    m_tabs = nullptr;
}


void TfrmBrwMain::frmBmpCaptionCreate()
{
    try {
        LoadSiteList();
    } catch (...) {
        // Creation goes on without a site list, silently.
    }
}

void TfrmBrwMain::LoadStartupSettings()
{
    BrowserSettings settings(m_iniPath);
    if (!isVisible())
        applyStartupHomePageRule(settings, m_clock(), [this] { OpenHomePages(); });

    const int panelWidth = settings.sidePanelWidth();
    pcFavorite->setVisible(settings.sidePanelVisible());
    spl->setSizes({panelWidth, qMax(100, width() - panelWidth)});
    // Before the window is first shown nothing in it is "visible" yet.
    action(QStringLiteral("actShowFavorite"))->setChecked(!pcFavorite->isHidden());

    const QList<BandState> bands = readBandLayout(settings).value_or(defaultBandLayout());
    cbMainMenu->clearBands();
    for (const BandState &band : bands)
        cbMainMenu->addBand(bandForTag(band.tag));
    for (int i = 0; i < bands.size(); ++i) {
        cbMainMenu->setBandBreak(i, bands[i].brk);
        cbMainMenu->setBandWidth(i, bands[i].width);
    }

    m_favorites->RebuildFavoritesMenu();
}

QWidget *TfrmBrwMain::bandForTag(int tag) const
{
    switch (tag) {
    case BrowserSettings::MenuBarBand:
        return tbMainMenu;
    case BrowserSettings::AddressBand:
        return tbAddress;
    default:
        return tbButtons;
    }
}

QList<BandState> TfrmBrwMain::currentBandLayout() const
{
    QList<BandState> bands;
    for (int i = 0; i < cbMainMenu->bandCount(); ++i)
        bands.append(BandState{cbMainMenu->bandTag(i), cbMainMenu->bandBreak(i), cbMainMenu->bandWidth(i)});
    return bands;
}

void TfrmBrwMain::applyInitialPlacement()
{
    try {
        const WindowPlacement placement = BrowserSettings(m_iniPath).placement();
        // Left and Top place the window's frame, as the desktop places windows.
        resize(placement.geometry.size());
        move(placement.geometry.topLeft());
        if (placement.maximized)
            maximizeWindow(this);
    } catch (...) {
        // Placement is a nicety; the window opens where the desktop puts it.
    }
}

void TfrmBrwMain::FormActivate()
{
    try {
        const int address = cbMainMenu->bandIndexOf(tbAddress);
        const int buttons = cbMainMenu->bandIndexOf(tbButtons);
        cbMainMenu->setBandHeight(address, 32);
        cbMainMenu->setBandHeight(buttons, 40);
        m_hook->install();
        m_tabs->FocusCurrentPage();
        if (m_activatedOnce)
            return;
        // Band widths and the command-line arguments apply once: a dialog or
        // message box closing must neither undo the user's layout nor open
        // the same pages again.
        m_activatedOnce = true;
        const QList<int> widths = readBandWidths(BrowserSettings(m_iniPath));
        for (int i = 0; i < widths.size() && i < cbMainMenu->bandCount(); ++i)
            cbMainMenu->setBandWidth(i, widths[i]);
        for (const QString &argument : std::as_const(m_arguments)) {
            if (!argument.isEmpty())
                OpenArgument(argument);
        }
    } catch (...) {
        // Activation never reports failures.
    }
}

void TfrmBrwMain::FormDeactivate()
{
    m_hook->remove();
}

bool TfrmBrwMain::hasCurrentTab() const
{
    return m_tabs->currentTab() != nullptr;
}

bool TfrmBrwMain::addressBoxHasFocus() const
{
    const QWidget *focus = QApplication::focusWidget();
    return cmbURL && focus && (focus == cmbURL || cmbURL->isAncestorOf(focus));
}

void TfrmBrwMain::stopCurrentPage()
{
    if (TzkWebTabSheet *tab = m_tabs->currentTab()) {
        if (tab->WebBrowser())
            tab->WebBrowser()->Stop();
    }
}

void TfrmBrwMain::openHotUrl(int number)
{
    OpenHotUrl(number);
}

void TfrmBrwMain::runAction(const QString &name)
{
    // Like every action, its enabled state is brought up to date first.
    updateCommandState();
    m_actMenu->execute(name);
}

void TfrmBrwMain::dropMenu(MenuId menu)
{
    const int index = static_cast<int>(menu);
    if (index < 0 || index >= m_menuButtons.size())
        return;
    if (auto *button = qobject_cast<MenuBarButton *>(m_menuButtons[index]))
        button->openMenu();
}

void TfrmBrwMain::focusAddressBox()
{
    cbMainMenu->setFocus(Qt::ShortcutFocusReason);
    cmbURL->setFocus(Qt::ShortcutFocusReason);
}

void TfrmBrwMain::openFile()
{
    // File/Open: the dialog runs without blocking; the chosen file opens in a tab.
    auto *dialog = new QFileDialog(this, QString(), QDir::currentPath(), QStringLiteral("All (*)"));
    dialog->setObjectName(QStringLiteral("dlgOpenHtmls"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString &file) {
        OpenUrl(QFileInfo(file).absoluteFilePath());
    });
    dialog->open();
}

void TfrmBrwMain::OpenHomePages()
{
    ::OpenHomePages(m_iniPath, [this](const QString &url) { OpenUrl(url); });
}

void TfrmBrwMain::OpenHotUrl(int n)
{
    ::OpenHotUrl(n, m_iniPath, [this](const QString &url) { OpenUrl(url); });
}

void TfrmBrwMain::UpdateCaption()
{
    TzkWebTabSheet *tab = m_tabs ? m_tabs->currentTab() : nullptr;
    setWindowTitle(composeCaption(tab != nullptr, tab ? tab->Title() : QString(), frameGeometry().width(), fontMetrics()));
}

void TfrmBrwMain::setLinkOpener(LinkCommands::Opener opener)
{
    m_links = LinkCommands(std::move(opener));
    delete m_about;
    m_about = new TAboutForm(m_links, this);
    m_about->hide();
}

void TfrmBrwMain::closeQuietly()
{
    m_quietShutdown = true;
    close();
}

bool TfrmBrwMain::event(QEvent *event)
{
    const bool result = QMainWindow::event(event);
    if (event->type() == QEvent::Show && !m_activatedOnce) {
        // Without a window manager (or with one that does not activate new
        // windows) no activation may ever come: the first activation's work
        // is done once the window is up in any case.
        QTimer::singleShot(0, this, [this] {
            if (!m_activatedOnce)
                FormActivate();
        });
    }
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    else if (event->type() == QEvent::WindowDeactivate)
        FormDeactivate();
    return result;
}

void TfrmBrwMain::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    UpdateCaption();
}


void TfrmBrwMain::closeEvent(QCloseEvent *event)
{
    m_hook->remove();
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        frmBmpCaptionDestroy();
}

void TfrmBrwMain::frmBmpCaptionDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    setRunningFlag(false);
    // Like every command, Close All only runs with a current tab; whatever
    // the answer, shutdown goes on. A shutdown asked for by the session (a
    // signal) asks nothing: nobody may be there to answer.
    if (m_tabs->currentTab() && !m_quietShutdown)
        m_tabs->CloseAllTabs();
    try {
        SaveBandLayout(m_iniPath, currentBandLayout());
    } catch (const AppError &e) {
        // Shown, and shutdown goes on.
        reportError(e.text());
    }
}

void TfrmBrwMain::OpenArgument(const QString &argument)
{
    OpenUrl(argumentToUrl(argument));
}

void TfrmBrwMain::OnlyOneInstanceStarted(const QStringList &arguments)
{
    for (const QString &argument : arguments)
        OpenArgument(argument);
}
