// The main window: menu-bar tool bar, address band and button band in a cool
// bar, the side panel ("Sites list", "RSS") and the browser tabs.
#pragma once

#include "app/about/linkcommands.h"
#include "core/browsersettings.h"
#include "app/keyrouting.h"
#include "submit/feedinfo.h"
#include "submit/ping/pinghistory.h"
#include "submit/setupunit.h"
#include "submit/sitelist.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QStyle>

#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QSplitter;
class QTabWidget;
class SoftListBox;
class TOneInstance;
class TPage95Control;
class TabManager;
class TzkWebTabSheet;
class TzkEmbeddedWb;
class QToolBar;
class QToolButton;
class FavoritesMenu;
class ActionList;
class AppMessageHook;
class TAboutForm;
class TIEAddress;
class TUpdateForm;
class PingForm;
class PingListUpdate;
class TCoolBar;
class CheckSitesDialog;
class Ledger;
class LedgerRecorder;
class LedgerReportWindow;
class AppSchemeHandler;

class TfrmBrwMain : public QMainWindow, private KeyRoutingTarget
{
    Q_OBJECT
public:
    explicit TfrmBrwMain(QWidget *parent = nullptr);
    ~TfrmBrwMain() override;

    // Start-up steps that run once, before the window is first shown.
    void LoadStartupSettings();

    // The one way any part of the program opens an address.
    void OpenUrl(const QString &address);
    void OpenHomePages();
    void OpenArgument(const QString &argument);
    void OnlyOneInstanceStarted(const QStringList &arguments);
    void OpenHotUrl(int n);
    void UpdateCaption();

    // "Today" for the once-a-day home-page rule.
    void setClock(Clock clock) { m_clock = std::move(clock); }
    // Where Help, HomePage and the About links go (the desktop by default).
    void setLinkOpener(LinkCommands::Opener opener);
    // Placement from the settings file, applied before the window is first shown.
    void applyInitialPlacement();
    // Command-line arguments, opened at the first activation.
    void setArguments(const QStringList &arguments) { m_arguments = arguments; }
    QString settingsPath() const { return m_iniPath; }
    // Closes the window without questions (session end, SIGTERM).
    void closeQuietly();
    ActionList *actMenu() const { return m_actMenu; }

    // Keyboard routing (the application-wide key hook calls these).
    bool hasCurrentTab() const override;
    bool addressBoxHasFocus() const override;
    void stopCurrentPage() override;
    void openHotUrl(int number) override;
    void runAction(const QString &name) override;
    void dropMenu(MenuId menu) override;
    void focusAddressBox() override;
    void openFile() override;

    void LoadSiteList();
    void SiteListBoxClick();
    void EditSoftwareinformations1Click();
    // "Submission" > "Ping update services...": the ping window, made on
    // first use and kept; it starts a run each time it is opened.
    void PingServices1Click();
    PingForm *pingForm() const { return m_ping; }
    // With [Update] PingURL set, "Update RSS sites" also brings
    // pingservers.dat up to date, quietly, beside the site-list dialog.
    void UpdatePingServers();

    // The submission commands on the current tab: "Fill Forms", "Submit
    // form" and "Login". Each does nothing without a current tab.
    void ToolButton7Click();
    void ToolButton9Click();
    void Button1Click();
    // "Submission" > "Undo fill": puts back what the current tab's last fill
    // changed.
    void UndoFillClick();
    // The fill bar's "Use smart filling": the smart matcher becomes the
    // choice (as in the RSS feeds dialog) and fills the page again.
    void UseSmartFillingClick();

    FeedInfo &feedInfo() { return FeedInfo_; }
    const QList<SiteEntry> &sites() const { return m_sites; }
    void setSetupForm(TSetupForm *form) { m_setupForm = form; }

    TCoolBar *coolBar() const { return cbMainMenu; }
    FavoritesMenu *favorites() const { return m_favorites; }
    TabManager *tabs() const { return m_tabs; }
    TzkWebTabSheet *currentTab() const;
    TOneInstance *OneInstance = nullptr;
    TUpdateForm *updateForm() const { return m_update; }
    QAction *action(const QString &name) const { return m_actions.value(name); }

    // The submission ledger (mainwindow_ledger.cpp).
    Ledger *ledger() const { return m_ledger; }
    LedgerRecorder *ledgerRecorder() const { return m_recorder; }
    // Opens `site` (a site list address) in a new tab that works for it.
    void OpenSite(const QString &site);
    // "Submission" > "Next site to do"; the site opened, empty when none.
    QString NextSiteToDo();
    // "Submission" > "Submission report...", filtered by `state` when given.
    LedgerReportWindow *ShowSubmissionReport(const QString &state = QString());
    // "Check all sites...": checks the site list in the background; the
    // dialog shows the progress (null when no check was started).
    void CheckAllSites();
    CheckSitesDialog *siteCheckDialog() const;
    // Each site's time limit in the check (30 s unless set).
    void setSiteCheckTimeoutMs(int ms) { m_siteCheckTimeoutMs = ms; }
    // The site list's context-menu commands on row `row`.
    void MarkSite(int row, const QString &mark);
    void EditSiteNote(int row);
    QListWidget *siteListBox() const { return SiteListBox; }
    // Whether the site list shows the ledger's states (once the window was shown).
    bool siteStatesShown() const { return m_ledgerReady; }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void frmBmpCaptionCreate();
    void frmBmpCaptionDestroy();
    void FormActivate();
    void FormDeactivate();
    QList<BandState> currentBandLayout() const;
    QWidget *bandForTag(int tag) const;
    void createActions();
    void createMenus();
    QWidget *createMenuBar();
    QWidget *createAddressBand();
    QWidget *createButtonBand();
    QWidget *createSidePanel();
    QAction *proxyAction(QAction *target, const QString &caption);
    void updateCommandState();
    // Runs the page automation on `browser`'s page; the run's messages are
    // shown in order, its error shown or dropped.
    enum class RunErrors { Drop, Report };
    void ProcessPage(TzkEmbeddedWb *browser, const QString &mode, RunErrors errors,
                     bool submitDespiteEmptyCaptcha = false);
    QAction *addAction(const QString &name, const QString &caption, const QString &hint,
                       const QString &iconName, QStyle::StandardPixmap fallback);

    void setupLedger();
    void refreshSiteRows();
    // The tool tip of the site list's row `row`: state, date, detail.
public:
    QString siteToolTip(int row) const;
private:
    void refreshSiteRow(int row);
    void siteListContextMenu(const QPoint &pos);

    Ledger *m_ledger = nullptr;
    LedgerRecorder *m_recorder = nullptr;
    AppSchemeHandler *m_appScheme = nullptr;
    bool m_ledgerReady = false;
    QPointer<LedgerReportWindow> m_report;
    QPointer<CheckSitesDialog> m_siteCheck;
    int m_siteCheckTimeoutMs = 30000;
    FeedInfo FeedInfo_;
    QList<SiteEntry> m_sites;
    QHash<QString, QAction *> m_actions;
    bool m_destroyed = false;
    bool m_activatedOnce = false;
    bool m_quietShutdown = false;
    QString m_iniPath;
    Clock m_clock = systemClock();
    LinkCommands m_links;
    QStringList m_arguments;
    TAboutForm *m_about = nullptr;
    TUpdateForm *m_update = nullptr;
    PingForm *m_ping = nullptr;
    PingListUpdate *m_pingListUpdate = nullptr;
    std::unique_ptr<PingHistory> m_pingHistory;
    FavoritesMenu *m_favorites = nullptr;

    TCoolBar *cbMainMenu = nullptr;
    QToolBar *tbMainMenu = nullptr;
    QWidget *tbAddress = nullptr;
    TIEAddress *cmbURL = nullptr;
    ActionList *m_actMenu = nullptr;
    AppMessageHook *m_hook = nullptr;
    QList<QToolButton *> m_menuButtons; // File, RSS, Submission, Favorities, Help
    QToolBar *tbButtons = nullptr;
    QTabWidget *pcFavorite = nullptr;
    QSplitter *spl = nullptr;
    QLineEdit *Edit1 = nullptr;
    QLineEdit *Edit2 = nullptr;
    QPushButton *Button1 = nullptr;
    QListWidget *SiteListBox = nullptr;
    QListWidget *ListBox1 = nullptr;
    ::SoftListBox *SoftListBox = nullptr;
    TPage95Control *pc = nullptr;
    TabManager *m_tabs = nullptr;
    QMenu *mnuFile = nullptr;
    QMenu *mnuRss = nullptr;
    QMenu *mnuSubmission = nullptr;
    QMenu *popFavorite = nullptr;
    QMenu *mnuHelp = nullptr;
    QPointer<TSetupForm> m_setupForm;
};
