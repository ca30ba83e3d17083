#include "app/mainwindow.h"

#include "app/about/aboutform.h"
#include "app/actions.h"
#include "app/about/caption.h"
#include "app/appinfo.h"
#include "app/apppaths.h"
#include "app/messages.h"
#include "app/openargument.h"
#include "app/runningflag.h"
#include "app/singleinstance.h"
#include "browser/tabmanager.h"
#include "browser/zktabsheet.h"
#include "submit/dragsource.h"
#include "submit/pageprocessor.h"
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
        this, [] { return QDir::current().filePath(appinfo::SiteListFileName); },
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

QAction *TfrmBrwMain::addAction(const QString &name, const QString &caption, const QString &hint,
                                const QString &iconName, QStyle::StandardPixmap fallback)
{
    QAction *action = m_actMenu->action(name);
    if (!action) {
        action = new QAction(caption, this);
        action->setObjectName(name);
        action->setToolTip(hint);
        action->setStatusTip(hint);
        QWidget::addAction(action);
    }
    // Images come from the desktop's icon theme, with Qt's own as the
    // fallback, so no button is ever blank.
    action->setIcon(QIcon::fromTheme(iconName, style()->standardIcon(fallback)));
    m_actions.insert(name, action);
    return action;
}

QAction *TfrmBrwMain::proxyAction(QAction *target, const QString &caption)
{
    // A menu entry or button with a caption of its own that shares the
    // command's enabled and checked state.
    auto *proxy = new QAction(caption, this);
    proxy->setIcon(target->icon());
    proxy->setToolTip(target->toolTip().isEmpty() ? caption : target->toolTip());
    proxy->setCheckable(target->isCheckable());
    auto sync = [proxy, target] {
        proxy->setEnabled(target->isEnabled());
        proxy->setChecked(target->isChecked());
    };
    sync();
    connect(target, &QAction::changed, proxy, sync);
    connect(proxy, &QAction::triggered, target, [target, sync] {
        target->trigger();
        sync();
    });
    return proxy;
}

void TfrmBrwMain::createActions()
{
    m_actMenu = new ActionList(this);
    addAction(QStringLiteral("actGoBack"), {}, {}, QStringLiteral("go-previous"), QStyle::SP_ArrowBack);
    addAction(QStringLiteral("actGoFrwr"), {}, {}, QStringLiteral("go-next"), QStyle::SP_ArrowForward);
    addAction(QStringLiteral("actStop"), {}, {}, QStringLiteral("process-stop"), QStyle::SP_BrowserStop);
    addAction(QStringLiteral("actRefresh"), {}, {}, QStringLiteral("view-refresh"), QStyle::SP_BrowserReload);
    addAction(QStringLiteral("actGoMaster"), {}, {}, QStringLiteral("go-home"), QStyle::SP_DirHomeIcon);
    addAction(QStringLiteral("actSave"), {}, {}, QStringLiteral("document-save"), QStyle::SP_DialogSaveButton);
    addAction(QStringLiteral("actPrint"), {}, {}, QStringLiteral("document-print"), QStyle::SP_FileDialogDetailedView);
    addAction(QStringLiteral("actShowFavorite"), {}, {}, QStringLiteral("view-sidetree"), QStyle::SP_FileDialogListView);
    addAction(QStringLiteral("actClosePage"), {}, {}, QStringLiteral("tab-close"), QStyle::SP_DialogCloseButton);
    addAction(QStringLiteral("actCloseAll"), {}, {}, QStringLiteral("edit-clear-all"), QStyle::SP_DialogDiscardButton);
    for (const QString &name : {QStringLiteral("actCopy"), QStringLiteral("actSelectAll"), QStringLiteral("actFind"),
                                QStringLiteral("actPageSetup"), QStringLiteral("actProperties"), QStringLiteral("actTabNext"),
                                QStringLiteral("actTabPrev"), QStringLiteral("actDupPage")})
        m_actions.insert(name, m_actMenu->action(name));
    // Toolbar commands that are not in the action list.
    addAction(QStringLiteral("ToolButton6"), QStringLiteral("New"), QStringLiteral("New"),
              QStringLiteral("tab-new"), QStyle::SP_FileIcon);
    addAction(QStringLiteral("ToolButton7"), QStringLiteral("Fill Forms"), QStringLiteral("Fill Forms"),
              QStringLiteral("document-edit"), QStyle::SP_FileDialogContentsView);
    addAction(QStringLiteral("ToolButton9"), QStringLiteral("Submit Form"), QStringLiteral("Submit Form"),
              QStringLiteral("mail-send"), QStyle::SP_DialogApplyButton);

    auto on = [this](const QString &name, auto &&slot) {
        connect(action(name), &QAction::triggered, this, std::forward<decltype(slot)>(slot));
    };
    // Navigation failures reach the general error report; document commands
    // drop theirs (the browser wrapper does nothing without a document).
    auto browser = [this]() -> TzkEmbeddedWb * {
        TzkWebTabSheet *tab = m_tabs->currentTab();
        return tab ? tab->WebBrowser() : nullptr;
    };
    on(QStringLiteral("actGoBack"), [browser] { if (auto *b = browser()) b->GoBack(); });
    on(QStringLiteral("actGoFrwr"), [browser] { if (auto *b = browser()) b->GoForward(); });
    on(QStringLiteral("actRefresh"), [browser] { if (auto *b = browser()) b->Refresh(); });
    on(QStringLiteral("actStop"), [browser] { if (auto *b = browser()) b->Stop(); });
    on(QStringLiteral("actSave"), [browser] { if (auto *b = browser()) b->SaveAs(); });
    on(QStringLiteral("actPrint"), [browser] { if (auto *b = browser()) b->Print(); });
    on(QStringLiteral("actPageSetup"), [browser] { if (auto *b = browser()) b->PageSetup(); });
    on(QStringLiteral("actProperties"), [browser] { if (auto *b = browser()) b->Properties(); });
    on(QStringLiteral("actSelectAll"), [browser] { if (auto *b = browser()) b->SelectAll(); });
    on(QStringLiteral("actFind"), [browser] { if (auto *b = browser()) b->Find(); });
    on(QStringLiteral("actCopy"), [this, browser] {
        if (addressBoxHasFocus())
            QGuiApplication::clipboard()->setText(cmbURL->visibleText());
        else if (auto *b = browser())
            b->Copy();
    });
    on(QStringLiteral("actClosePage"), [this] { m_tabs->CloseTab(m_tabs->currentTab()); });
    on(QStringLiteral("actCloseAll"), [this] { m_tabs->CloseAllTabs(); });
    on(QStringLiteral("actDupPage"), [this] { m_tabs->DuplicatePage(); });
    on(QStringLiteral("actTabNext"), [this] { m_tabs->SelectNextTab(true); });
    on(QStringLiteral("actTabPrev"), [this] { m_tabs->SelectNextTab(false); });
    on(QStringLiteral("actGoMaster"), [this] { OpenHomePages(); });
    on(QStringLiteral("actShowFavorite"), [this] {
        // isHidden(), not isVisible(): the panel's own state counts, also
        // while the window itself is not shown.
        pcFavorite->setVisible(pcFavorite->isHidden());
        action(QStringLiteral("actShowFavorite"))->setChecked(!pcFavorite->isHidden());
    });
    on(QStringLiteral("ToolButton6"), [this] { m_tabs->NewPage(); });
    on(QStringLiteral("ToolButton7"), [this] { ToolButton7Click(); });
    on(QStringLiteral("ToolButton9"), [this] { ToolButton9Click(); });
}

void TfrmBrwMain::updateCommandState()
{
    CommandState state;
    if (TzkWebTabSheet *tab = m_tabs ? m_tabs->currentTab() : nullptr) {
        state.hasTab = true;
        state.busy = tab->Busy();
        state.canGoBack = tab->CanGoBack();
        state.canGoForward = tab->CanGoForward();
    }
    state.addressFocused = addressBoxHasFocus();
    state.tabCount = m_tabs ? m_tabs->tabCount() : 0;
    m_actMenu->updateEnabled(state);
}

void TfrmBrwMain::createMenus()
{
    mnuFile = new QMenu(QStringLiteral("File"), this);
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    auto *open = mnuFile->addAction(QStringLiteral("&Open..."));
    open->setObjectName(QStringLiteral("mnuOpen"));
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(open, &QAction::triggered, this, &TfrmBrwMain::openFile);
    const QList<QPair<QString, QString>> fileItems = {
        {QStringLiteral("&Save As..."), QStringLiteral("actSave")},
        {QStringLiteral("Print Pre&view..."), QStringLiteral("actPageSetup")},
        {QStringLiteral("&Print..."), QStringLiteral("actPrint")},
        {QStringLiteral("Properties..."), QStringLiteral("actProperties")},
    };
    for (const auto &[caption, name] : fileItems)
        mnuFile->addAction(proxyAction(action(name), caption));
    mnuFile->addSeparator();
    auto *exit = mnuFile->addAction(QStringLiteral("E&xit"));
    exit->setObjectName(QStringLiteral("mnuExit"));
    connect(exit, &QAction::triggered, this, &QWidget::close);

    mnuRss = new QMenu(QStringLiteral("RSS"), this);
    mnuRss->setObjectName(QStringLiteral("mnuRss"));
    auto *feeds = mnuRss->addAction(QStringLiteral("RSS feeds..."));
    feeds->setObjectName(QStringLiteral("EditSoftwareinformations1"));
    connect(feeds, &QAction::triggered, this, &TfrmBrwMain::EditSoftwareinformations1Click);

    mnuSubmission = new QMenu(QStringLiteral("Submission"), this);
    mnuSubmission->setObjectName(QStringLiteral("mnuSubmission"));
    auto *fill = mnuSubmission->addAction(QStringLiteral("Fill form fields"));
    fill->setObjectName(QStringLiteral("mnuFillForms"));
    connect(fill, &QAction::triggered, action(QStringLiteral("ToolButton7")), &QAction::trigger);
    auto *submit = mnuSubmission->addAction(QStringLiteral("Submit form"));
    submit->setObjectName(QStringLiteral("mnuSubmitForm"));
    connect(submit, &QAction::triggered, action(QStringLiteral("ToolButton9")), &QAction::trigger);

    popFavorite = new QMenu(QStringLiteral("Favorities"), this);
    popFavorite->setObjectName(QStringLiteral("popFavorite"));

    mnuHelp = new QMenu(QStringLiteral("Help"), this);
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    auto *help = mnuHelp->addAction(QStringLiteral("Help"));
    help->setObjectName(QStringLiteral("mnuHelpPage"));
    connect(help, &QAction::triggered, this, [this] { m_links.openHelp(); });
    auto *homePage = mnuHelp->addAction(QStringLiteral("HomePage"));
    homePage->setObjectName(QStringLiteral("mnuHomePage"));
    connect(homePage, &QAction::triggered, this, [this] { m_links.openHomePage(); });
    auto *update = mnuHelp->addAction(QStringLiteral("Update RSS sites"));
    update->setObjectName(QStringLiteral("mnuUpdate"));
    connect(update, &QAction::triggered, this, [this] { m_update->open(); });
    mnuHelp->addSeparator();
    auto *about = mnuHelp->addAction(QStringLiteral("About..."));
    about->setObjectName(QStringLiteral("mnuAbout"));
    // Modal to the main window, without a nested event loop.
    connect(about, &QAction::triggered, this, [this] { m_about->open(); });
}

QWidget *TfrmBrwMain::createMenuBar()
{
    tbMainMenu = new QToolBar(this);
    tbMainMenu->setObjectName(QStringLiteral("tbMainMenu"));
    tbMainMenu->setProperty("tag", 0);
    tbMainMenu->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tbMainMenu->setMovable(false);
    tbMainMenu->setFloatable(false);
    const QList<QPair<QMenu *, QString>> menus = {
        {mnuFile, QStringLiteral("btnFile")},
        {mnuRss, QStringLiteral("btnRss")},
        {mnuSubmission, QStringLiteral("btnSubmission")},
        {popFavorite, QStringLiteral("btnFavorite")},
        {mnuHelp, QStringLiteral("btnHelp")},
    };
    for (const auto &[menu, name] : menus) {
        auto *button = new QToolButton(tbMainMenu);
        button->setObjectName(name);
        button->setText(menu->title());
        button->setMenu(menu);
        button->setPopupMode(QToolButton::InstantPopup);
        button->setAutoRaise(true);
        // The drop-down arrow would make the buttons look unlike a menu bar.
        button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
        tbMainMenu->addWidget(button);
        m_menuButtons.append(button);
        // Menu shortcuts (Ctrl+O) work while the menus are closed.
        addActions(menu->actions());
    }
    return tbMainMenu;
}

QWidget *TfrmBrwMain::createAddressBand()
{
    tbAddress = new QWidget(this);
    tbAddress->setObjectName(QStringLiteral("tbAddress"));
    tbAddress->setProperty("tag", 1);
    auto *layout = new QHBoxLayout(tbAddress);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(new QLabel(QStringLiteral("Address:"), tbAddress));
    cmbURL = new TIEAddress(apppaths::dataDirectory() + u'/' + typedaddresses::FileName, tbAddress);
    cmbURL->setObjectName(QStringLiteral("cmbURL"));
    cmbURL->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(cmbURL, 1);
    connect(cmbURL, &TIEAddress::enterPressed, this, &TfrmBrwMain::OpenUrl);
    auto *go = new QToolButton(tbAddress);
    go->setObjectName(QStringLiteral("btnGo"));
    go->setText(QStringLiteral("Go"));
    go->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    go->setIcon(QIcon::fromTheme(QStringLiteral("go-jump"), style()->standardIcon(QStyle::SP_ArrowRight)));
    go->setAutoRaise(true);
    layout->addWidget(go);
    // "Go" opens the text as typed, blanks included.
    connect(go, &QToolButton::clicked, this, [this] { OpenUrl(cmbURL->visibleText()); });
    return tbAddress;
}

QWidget *TfrmBrwMain::createButtonBand()
{
    tbButtons = new QToolBar(this);
    tbButtons->setObjectName(QStringLiteral("tbButtons"));
    tbButtons->setProperty("tag", 2);
    tbButtons->setIconSize(QSize(32, 32));
    tbButtons->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tbButtons->setMovable(false);
    tbButtons->setFloatable(false);
    auto add = [this](const QString &name, const QString &caption = {}) {
        QAction *a = caption.isEmpty() ? action(name) : proxyAction(action(name), caption);
        tbButtons->addAction(a);
        tbButtons->widgetForAction(a)->setObjectName(QStringLiteral("btn_") + name);
    };
    // A hidden button still exists for its command; the menus reach it.
    auto addHidden = [this](const QString &name) {
        auto *button = new QToolButton(tbButtons);
        button->setObjectName(QStringLiteral("btn_") + name);
        button->setDefaultAction(action(name));
        tbButtons->addWidget(button)->setVisible(false);
    };
    add(QStringLiteral("actGoBack"));
    add(QStringLiteral("actGoFrwr"));
    add(QStringLiteral("actStop"));
    add(QStringLiteral("actRefresh"), QStringLiteral("Reflash"));
    add(QStringLiteral("actGoMaster"), QStringLiteral("Home"));
    tbButtons->addSeparator();
    addHidden(QStringLiteral("actSave"));
    add(QStringLiteral("actPrint"));
    tbButtons->addSeparator();
    add(QStringLiteral("actShowFavorite"), QStringLiteral("Browser"));
    tbButtons->addSeparator();
    add(QStringLiteral("ToolButton6"));
    add(QStringLiteral("actClosePage"), QStringLiteral("Close"));
    add(QStringLiteral("actCloseAll"));
    tbButtons->addSeparator();
    add(QStringLiteral("ToolButton7"));
    addHidden(QStringLiteral("ToolButton9"));
    return tbButtons;
}

QWidget *TfrmBrwMain::createSidePanel()
{
    pcFavorite = new QTabWidget(this);
    pcFavorite->setObjectName(QStringLiteral("pcFavorite"));
    pcFavorite->setTabPosition(QTabWidget::South);

    auto *tabFavorite = new QWidget(pcFavorite);
    tabFavorite->setObjectName(QStringLiteral("tabFavorite"));
    auto *fav = new QVBoxLayout(tabFavorite);
    fav->setContentsMargins(4, 4, 4, 4);
    fav->addWidget(new QLabel(QStringLiteral("RSS sites list:"), tabFavorite));
    auto *login = new QGridLayout;
    Edit1 = new QLineEdit(tabFavorite);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit2 = new QLineEdit(tabFavorite);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setEchoMode(QLineEdit::Password);
    Button1 = new QPushButton(QStringLiteral("Login"), tabFavorite);
    Button1->setObjectName(QStringLiteral("Button1"));
    login->addWidget(new QLabel(QStringLiteral("Username:"), tabFavorite), 0, 0);
    login->addWidget(Edit1, 0, 1, 1, 2);
    login->addWidget(new QLabel(QStringLiteral("Password:"), tabFavorite), 1, 0);
    login->addWidget(Edit2, 1, 1);
    login->addWidget(Button1, 1, 2);
    fav->addLayout(login);
    SiteListBox = new QListWidget(tabFavorite);
    SiteListBox->setObjectName(QStringLiteral("SiteListBox"));
    fav->addWidget(SiteListBox, 1);
    // The loader's line buffer; never shown.
    ListBox1 = new QListWidget(tabFavorite);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->hide();
    connect(SiteListBox, &QListWidget::currentRowChanged, this, &TfrmBrwMain::SiteListBoxClick);
    connect(Button1, &QPushButton::clicked, this, &TfrmBrwMain::Button1Click);
    pcFavorite->addTab(tabFavorite, QStringLiteral("Sites list"));

    auto *tabHistory = new QWidget(pcFavorite);
    tabHistory->setObjectName(QStringLiteral("tabHistory"));
    auto *rss = new QVBoxLayout(tabHistory);
    rss->setContentsMargins(4, 4, 4, 4);
    rss->addWidget(new QLabel(QStringLiteral("RSS feed information:"), tabHistory));
    rss->addWidget(new QLabel(QStringLiteral("Drag information to submision form."), tabHistory));
    SoftListBox = new ::SoftListBox([this] { return FeedInfo_; }, tabHistory);
    rss->addWidget(SoftListBox, 1);
    pcFavorite->addTab(tabHistory, QStringLiteral("RSS"));

    pcFavorite->resize(200, pcFavorite->height());
    return pcFavorite;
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
            setWindowState(windowState() | Qt::WindowMaximized);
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
    QToolButton *button = m_menuButtons[index];
    button->menu()->popup(button->mapToGlobal(QPoint(0, button->height())));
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
}

void TfrmBrwMain::SiteListBoxClick()
{
    const int row = SiteListBox->currentRow();
    if (row < 0 || row >= m_sites.size())
        return;
    OpenUrl(m_sites[row].address);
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
    ProcessWebPage(browser->Document(), mode, context, this, [errors](const PageRunResult &run) {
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
