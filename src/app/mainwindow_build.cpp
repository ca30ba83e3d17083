// Building the window: actions, menus, the three bands and the side panel.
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
#include "ui/page95control.h"
#include "browser/favoritesmenu.h"
#include "submit/update/sitelistupdate.h"
#include "submit/update/updateform.h"
#include "core/apperror.h"
#include "submit/setupunit.h"
#include "ui/coolbar.h"
#include "ui/ieaddress.h"
#include "ui/menubarbutton.h"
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
#include <QStandardPaths>
#include <QTabWidget>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// An icon that stays sharp on a screen of any scale: the icon theme's own
// when it can be drawn large (scalable), else its symbolic form (scalable in
// the usual themes, with Adwaita asked when the desktop's theme has neither),
// else `fallback`. Small bitmaps are never blown up.
QIcon sharpThemeIcon(const QString &name, const QIcon &fallback)
{
    // The lambda runs once per process, on the first icon lookup, because a function-local static
    // is initialised only once; every later call skips straight to the lookup below.
    static const bool themesFound = [] {
        // Some platforms (offscreen, minimal) look for themes nowhere: the
        // desktop's icon folders are added to where they look.
        QStringList paths = QIcon::themeSearchPaths();
        // Each "icons" folder found in the generic data locations is appended after Qt's own
        // search paths, so Qt's paths are still searched first.
        for (const QString &dir : QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                                            QStandardPaths::LocateDirectory)) {
            // A folder Qt already searches is not added a second time.
            if (!paths.contains(dir))
                paths.append(dir);
        }
        // This has to happen before any QIcon::fromTheme call; the static above guarantees that
        // for every icon made through this function.
        QIcon::setThemeSearchPaths(paths);
        // Without a theme named, the freedesktop default one.
        if (QIcon::themeName().isEmpty())
            QIcon::setThemeName(QStringLiteral("hicolor"));
        // A fallback theme already set to something other than hicolor is left as it is; only an
        // empty one, or one that merely repeats the default theme, is replaced.
        if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QLatin1String("hicolor"))
            QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
        return true;
    }();
    Q_UNUSED(themesFound);
    // The plain name is tried first, then the symbolic one; for "go-home", that is "go-home" and
    // then "go-home-symbolic". The first name that passes the size test is used.
    for (const QString &candidate : {name, name + QStringLiteral("-symbolic")}) {
        const QIcon icon = QIcon::fromTheme(candidate);
        // A 128×128 pixmap is asked for at pixel ratio 1.0. A theme that has only a small bitmap
        // returns a smaller pixmap: with a 32-pixel image the width is 32 and the icon is refused.
        // Only a large or scalable image reaches 128.
        if (!icon.isNull() && icon.pixmap(QSize(128, 128), 1.0).width() >= 128)
            return icon;
    }
    // Reached when neither name exists in the themes or both are too small; the callers pass one
    // of Qt's standard icons here.
    return fallback;
}

} // namespace

// If the action list already has an action of this name, that action is reused with its own
// caption and hints, and the caption and hint arguments are ignored. Otherwise a new action owned
// by the window is made. Either way the icon is replaced and the name is registered, so
// action(name) finds it. m_actMenu must exist first.
QAction *TfrmBrwMain::addAction(const QString &name, const QString &caption, const QString &hint,
                                const QString &iconName, QStyle::StandardPixmap fallback)
{
    QAction *action = m_actMenu->action(name);
    if (!action) {
        action = new QAction(caption, this);
        action->setObjectName(name);
        action->setToolTip(hint);
        action->setStatusTip(hint);
        // The call is qualified because this class's five-argument addAction hides QWidget's
        // overloads. Adding the action to the window makes its shortcut work while the window has
        // focus.
        QWidget::addAction(action);
    }
    // Images come from the desktop's icon theme, with Qt's own as the
    // fallback, so no button is ever blank.
    action->setIcon(sharpThemeIcon(iconName, style()->standardIcon(fallback)));
    // An earlier entry under the same name is overwritten.
    m_actions.insert(name, action);
    return action;
}

// The proxy is owned by the window. State flows one way, from target to proxy, through the changed
// signal. Triggering the proxy triggers the target and then syncs again, because a checkable proxy
// flips its own checked state when clicked; the sync puts back the target's state.
QAction *TfrmBrwMain::proxyAction(QAction *target, const QString &caption)
{
    // A menu entry or button with a caption of its own that shares the
    // command's enabled and checked state.
    auto *proxy = new QAction(caption, this);
    proxy->setIcon(target->icon());
    // The proxy's caption serves as the tool tip when the target reports an empty one.
    proxy->setToolTip(target->toolTip().isEmpty() ? caption : target->toolTip());
    proxy->setCheckable(target->isCheckable());
    auto sync = [proxy, target] {
        proxy->setEnabled(target->isEnabled());
        proxy->setChecked(target->isChecked());
    };
    // The first sync copies the target's current state; later syncs follow its changed signal.
    sync();
    // The proxy is the context object, so this connection ends when the proxy is destroyed.
    connect(target, &QAction::changed, proxy, sync);
    // Here the target is the context, so the forwarding lambda lives no longer than the action it
    // triggers.
    connect(proxy, &QAction::triggered, target, [target, sync] {
        target->trigger();
        sync();
    });
    return proxy;
}

// Order matters. m_actMenu is created first because addAction and the loop below read from it.
// Every name passed to on() must already be registered in m_actions, since on() looks each one up
// by name.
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
    addAction(QStringLiteral("actClosePage"), {}, {}, QStringLiteral("window-close"), QStyle::SP_DialogCloseButton);
    addAction(QStringLiteral("actCloseAll"), {}, {}, QStringLiteral("edit-clear-all"), QStyle::SP_DialogDiscardButton);
    // These actions come from the action list unchanged, keeping its texts and icons; they are
    // only registered here so action(name) and the menus can find them.
    for (const QString &name : {QStringLiteral("actCopy"), QStringLiteral("actSelectAll"), QStringLiteral("actFind"),
                                QStringLiteral("actPageSetup"), QStringLiteral("actProperties"), QStringLiteral("actTabNext"),
                                QStringLiteral("actTabPrev"), QStringLiteral("actDupPage")})
        m_actions.insert(name, m_actMenu->action(name));
    // Toolbar commands that are not in the action list.
    addAction(QStringLiteral("ToolButton6"), QStringLiteral("New"), QStringLiteral("New"),
              QStringLiteral("tab-new"), QStyle::SP_FileIcon);
    // The "Fill Forms" button; the Submission menu's "Fill form fields" entry triggers this same
    // action.
    addAction(QStringLiteral("ToolButton7"), QStringLiteral("Fill Forms"), QStringLiteral("Fill Forms"),
              QStringLiteral("document-edit"), QStyle::SP_FileDialogContentsView);
    addAction(QStringLiteral("ToolButton9"), QStringLiteral("Submit Form"), QStringLiteral("Submit Form"),
              QStringLiteral("mail-send"), QStyle::SP_DialogApplyButton);

    // The window is the context of each connection, so the handlers are dropped with the window.
    // The slot is forwarded unchanged into connect.
    auto on = [this](const QString &name, auto &&slot) {
        connect(action(name), &QAction::triggered, this, std::forward<decltype(slot)>(slot));
    };
    // Navigation failures reach the general error report; document commands
    // drop theirs (the browser wrapper does nothing without a document).
    auto browser = [this]() -> TzkEmbeddedWb * {
        // With no current tab the lambda returns null, so each command below does nothing when no
        // page is open.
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
    // With the address box focused, Copy puts the box's visible text on the clipboard instead of
    // the page's selection.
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
        // The checked mark is set from the panel's new state rather than flipped, so it always
        // matches the panel after a toggle.
        action(QStringLiteral("actShowFavorite"))->setChecked(!pcFavorite->isHidden());
    });
    on(QStringLiteral("ToolButton6"), [this] { m_tabs->NewPage(); });
    on(QStringLiteral("ToolButton7"), [this] { ToolButton7Click(); });
    on(QStringLiteral("ToolButton9"), [this] { ToolButton9Click(); });
}

// Builds a snapshot of the state and lets the action list decide which commands are enabled. With
// no tab manager or no current tab, hasTab stays false and busy, back and forward keep their
// defaults; the tab count is 0 while m_tabs is null. Proxies pick up the result through their
// changed signal.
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

// Must run after createActions, because the entries below look up actions by name to make proxies
// and connections.
void TfrmBrwMain::createMenus()
{
    mnuFile = new QMenu(QStringLiteral("File"), this);
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    // The Ctrl+O shortcut reaches the window while the menu is closed only because createMenuBar
    // adds each menu's actions to the window.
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
    // Each File entry is a proxy: it has its own caption, is enabled together with its command,
    // and triggers it.
    for (const auto &[caption, name] : fileItems)
        mnuFile->addAction(proxyAction(action(name), caption));
    mnuFile->addSeparator();
    auto *exit = mnuFile->addAction(QStringLiteral("E&xit"));
    exit->setObjectName(QStringLiteral("mnuExit"));
    // Exit goes through close(), so the same closeEvent handling as the title-bar close button
    // applies.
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
    // The entry triggers the toolbar action, so menu and button run the same handler,
    // ToolButton7Click.
    connect(fill, &QAction::triggered, action(QStringLiteral("ToolButton7")), &QAction::trigger);
    auto *submit = mnuSubmission->addAction(QStringLiteral("Submit form"));
    submit->setObjectName(QStringLiteral("mnuSubmitForm"));
    // Reaches ToolButton9Click through the "Submit Form" toolbar action, whose button is hidden.
    connect(submit, &QAction::triggered, action(QStringLiteral("ToolButton9")), &QAction::trigger);
    mnuSubmission->addSeparator();
    auto *ping = mnuSubmission->addAction(QStringLiteral("Ping update services..."));
    ping->setObjectName(QStringLiteral("mnuPingServices"));
    connect(ping, &QAction::triggered, this, &TfrmBrwMain::PingServices1Click);
    auto *check = mnuSubmission->addAction(QStringLiteral("Check all sites..."));
    check->setObjectName(QStringLiteral("actCheckSites"));
    connect(check, &QAction::triggered, this, &TfrmBrwMain::CheckAllSites);
    auto *undoFill = mnuSubmission->addAction(QStringLiteral("Undo fill"));
    undoFill->setObjectName(QStringLiteral("mnuUndoFill"));
    connect(undoFill, &QAction::triggered, this, &TfrmBrwMain::UndoFillClick);

    // No entries are added to this menu here.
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
    // m_update is read when the entry is triggered, not when the connection is made, so the update
    // form only has to exist by the time the user clicks. open() does not block, so
    // UpdatePingServers runs right after the dialog appears.
    connect(update, &QAction::triggered, this, [this] {
        m_update->open();
        UpdatePingServers();
    });
    mnuHelp->addSeparator();
    // As with the update entry, m_about is read only at click time.
    auto *about = mnuHelp->addAction(QStringLiteral("About..."));
    about->setObjectName(QStringLiteral("mnuAbout"));
    // Modal to the main window, without a nested event loop.
    connect(about, &QAction::triggered, this, [this] { m_about->open(); });
}

// Must run after createMenus, because the menu pointers used below are null before that. The "tag"
// values 0, 1 and 2 tell the three bands apart.
QWidget *TfrmBrwMain::createMenuBar()
{
    tbMainMenu = new QToolBar(this);
    tbMainMenu->setObjectName(QStringLiteral("tbMainMenu"));
    tbMainMenu->setProperty("tag", 0);
    // Text-only buttons that cannot be moved or floated make this band look like an ordinary menu
    // bar.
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
        // m_menuButtons follows the list's order, so index 0 is File and index 4 is Help.
        auto *button = new MenuBarButton(menu, tbMainMenu);
        button->setObjectName(name);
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
    auto *addressLabel = new QLabel(QStringLiteral("Address:"), tbAddress);
    layout->addWidget(addressLabel);
    // The address box is given the path of the typed-addresses file in the data directory.
    cmbURL = new TIEAddress(apppaths::dataDirectory() + u'/' + typedaddresses::FileName, tbAddress);
    cmbURL->setObjectName(QStringLiteral("cmbURL"));
    cmbURL->setAccessibleName(QStringLiteral("Address"));
    addressLabel->setBuddy(cmbURL);
    cmbURL->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // With stretch 1, the box takes all the spare width, while the label and the Go button keep
    // their natural size.
    layout->addWidget(cmbURL, 1);
    // Pressing Enter passes the box's text straight to OpenUrl, the single entry point for opening
    // addresses.
    connect(cmbURL, &TIEAddress::enterPressed, this, &TfrmBrwMain::OpenUrl);
    auto *go = new QToolButton(tbAddress);
    go->setObjectName(QStringLiteral("btnGo"));
    go->setText(QStringLiteral("Go"));
    go->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    go->setIcon(sharpThemeIcon(QStringLiteral("go-jump"), style()->standardIcon(QStyle::SP_ArrowRight)));
    go->setAutoRaise(true);
    layout->addWidget(go);
    // "Go" opens the text as typed, blanks included.
    connect(go, &QToolButton::clicked, this, [this] { OpenUrl(cmbURL->visibleText()); });
    return tbAddress;
}

// The tool buttons are named "btn_" plus the action name, for example "btn_actGoBack", whether
// they show the action itself or a proxy with another caption.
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
        // widgetForAction returns the tool button the toolbar made for the action; that button
        // gets the name.
        tbButtons->widgetForAction(a)->setObjectName(QStringLiteral("btn_") + name);
    };
    // A hidden button still exists for its command; the menus reach it.
    auto addHidden = [this](const QString &name) {
        auto *button = new QToolButton(tbButtons);
        button->setObjectName(QStringLiteral("btn_") + name);
        button->setDefaultAction(action(name));
        // addWidget returns the action that wraps the button. Hiding that action is what hides a
        // widget in a toolbar, while the button and its default action remain.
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
    // The "Browser" button is a proxy of actShowFavorite, so it shows or hides the side panel.
    add(QStringLiteral("actShowFavorite"), QStringLiteral("Browser"));
    tbButtons->addSeparator();
    add(QStringLiteral("ToolButton6"));
    add(QStringLiteral("actClosePage"), QStringLiteral("Close"));
    add(QStringLiteral("actCloseAll"));
    tbButtons->addSeparator();
    add(QStringLiteral("ToolButton7"));
    // Submit Form has no visible button; the Submission menu's "Submit form" entry triggers this
    // action.
    addHidden(QStringLiteral("ToolButton9"));
    return tbButtons;
}

// Builds two tabs. "Sites list" holds the login fields, the Login button and the site list. "RSS"
// holds the feed list. The panel's pointer fields are set here, so code that uses Edit1, Edit2,
// SiteListBox or SoftListBox needs this method to have run.
QWidget *TfrmBrwMain::createSidePanel()
{
    pcFavorite = new QTabWidget(this);
    pcFavorite->setObjectName(QStringLiteral("pcFavorite"));
    pcFavorite->setTabPosition(QTabWidget::South);

    auto *tabFavorite = new QWidget(pcFavorite);
    tabFavorite->setObjectName(QStringLiteral("tabFavorite"));
    auto *fav = new QVBoxLayout(tabFavorite);
    fav->setContentsMargins(4, 4, 4, 4);
    // Each box has a line of its own and the panel's whole width, so that
    // what was typed (the length of the password) can be seen.
    auto *login = new QGridLayout;
    Edit1 = new QLineEdit(tabFavorite);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit2 = new QLineEdit(tabFavorite);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setEchoMode(QLineEdit::Password);
    Button1 = new QPushButton(QStringLiteral("Login"), tabFavorite);
    Button1->setObjectName(QStringLiteral("Button1"));
    auto *userLabel = new QLabel(QStringLiteral("Username:"), tabFavorite);
    userLabel->setBuddy(Edit1);
    auto *passwordLabel = new QLabel(QStringLiteral("Password:"), tabFavorite);
    passwordLabel->setBuddy(Edit2);
    // Rows 0 to 3 span both columns. Button1 sits alone in row 4, column 1, and the stretch on
    // column 0 pushes it to the right edge.
    login->addWidget(userLabel, 0, 0, 1, 2);
    login->addWidget(Edit1, 1, 0, 1, 2);
    login->addWidget(passwordLabel, 2, 0, 1, 2);
    login->addWidget(Edit2, 3, 0, 1, 2);
    login->addWidget(Button1, 4, 1);
    login->setColumnStretch(0, 1);
    fav->addLayout(login);
    auto *sitesLabel = new QLabel(QStringLiteral("RSS sites list:"), tabFavorite);
    fav->addWidget(sitesLabel);
    SiteListBox = new QListWidget(tabFavorite);
    SiteListBox->setObjectName(QStringLiteral("SiteListBox"));
    sitesLabel->setBuddy(SiteListBox);
    fav->addWidget(SiteListBox, 1);
    Edit1->setAccessibleName(QStringLiteral("User name"));
    Edit2->setAccessibleName(QStringLiteral("Password"));
    SiteListBox->setAccessibleName(QStringLiteral("RSS sites list"));
    // Down the panel: user name, password, Login, then the sites.
    QWidget::setTabOrder(Edit1, Edit2);
    QWidget::setTabOrder(Edit2, Button1);
    QWidget::setTabOrder(Button1, SiteListBox);
    // The loader's line buffer; never shown.
    ListBox1 = new QListWidget(tabFavorite);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->hide();
    // The int argument is dropped because the slot takes none. The signal fires when the current
    // row changes by keyboard as well as by mouse.
    connect(SiteListBox, &QListWidget::currentRowChanged, this, &TfrmBrwMain::SiteListBoxClick);
    // Login runs Button1Click, which, per its declaration, does nothing without a current tab.
    connect(Button1, &QPushButton::clicked, this, &TfrmBrwMain::Button1Click);
    pcFavorite->addTab(tabFavorite, QStringLiteral("Sites list"));

    auto *tabHistory = new QWidget(pcFavorite);
    tabHistory->setObjectName(QStringLiteral("tabHistory"));
    auto *rss = new QVBoxLayout(tabHistory);
    rss->setContentsMargins(4, 4, 4, 4);
    rss->addWidget(new QLabel(QStringLiteral("RSS feed information:"), tabHistory));
    rss->addWidget(new QLabel(QStringLiteral("Drag information to submision form."), tabHistory));
    // The lambda returns FeedInfo_ by value, so each call gives the feed list a copy of the
    // current feed information rather than a snapshot taken at construction.
    SoftListBox = new ::SoftListBox([this] { return FeedInfo_; }, tabHistory);
    SoftListBox->setAccessibleName(QStringLiteral("RSS feed information"));
    rss->addWidget(SoftListBox, 1);
    pcFavorite->addTab(tabHistory, QStringLiteral("RSS"));

    // Gives the panel a starting width of 200 pixels and keeps its current height.
    pcFavorite->resize(200, pcFavorite->height());
    return pcFavorite;
}
