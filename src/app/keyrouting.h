// Keyboard routing of the main window.
//
// Some keys belong to the application wherever the focus is inside the main
// window (hot URLs on function keys, Esc to stop the page, a few Ctrl and Alt
// commands); every other key goes to the focused widget - the web page, the
// address box - as Qt delivers it. The decisions are plain functions over a
// small context; AppMessageHook applies them to the key events of the main
// window through the KeyRoutingTarget interface.
#pragma once

#include <QChar>
#include <QObject>
#include <QPointer>
#include <QString>

class QKeyEvent;
class QWidget;

enum class KeyCommand {
    NotHandled, // not ours: normal key handling
    StopPage,   // stop loading the current tab's page
    HotUrl,     // open the hot URL numbered KeyDecision::hotUrl
    NextTab,    // run "actTabNext"
    CloseAll,   // run "actCloseAll"
    OpenFile,   // File/Open...
    Save,       // run "actSave"
    GoMaster,   // run "actGoMaster" (Alt+Home)
    AltKey,     // an Alt+letter command: KeyDecision::alt
    PassToPage, // a key for the current page: left to the focused web view
};

enum class AltCommand {
    None,
    FileMenu,
    RssMenu,
    SubmissionMenu,
    FavoritesMenu,
    HelpMenu,
    FocusAddress,
    DupPage,
    ClosePage,
    TabPrev,
    TabNext,
};

enum class MenuId { File, Rss, Submission, Favorites, Help };

struct KeyContext
{
    bool hasCurrentTab = false;
    bool addressFocused = false;
};

struct KeyDecision
{
    KeyCommand command = KeyCommand::NotHandled;
    int hotUrl = 0;                      // for HotUrl: 2, 3, 6..9, 11, 12
    AltCommand alt = AltCommand::None;   // for AltKey

    // Whether the key event is used up (it then reaches no widget).
    bool consumesKey() const
    {
        return command != KeyCommand::NotHandled && command != KeyCommand::PassToPage;
    }
};

// What a key press in the main window means. qtKey is QKeyEvent::key().
KeyDecision routeKeyPress(int qtKey, Qt::KeyboardModifiers modifiers, const KeyContext &context);

// The Alt+letter table; letters in either case, anything else gives None.
AltCommand HandleAltKey(QChar key);

// The action that an Alt+letter command runs, or an empty string for the
// menu and focus commands.
QString actionForAltCommand(AltCommand command);

// What the hook needs from the main window.
class KeyRoutingTarget
{
public:
    virtual ~KeyRoutingTarget() = default;
    virtual bool hasCurrentTab() const = 0;
    virtual bool addressBoxHasFocus() const = 0;
    virtual void stopCurrentPage() = 0;
    virtual void openHotUrl(int number) = 0;
    // Runs a named action of the action list if it is enabled.
    virtual void runAction(const QString &name) = 0;
    // Drops the menu down from its menu-bar button.
    virtual void dropMenu(MenuId menu) = 0;
    virtual void focusAddressBox() = 0;
    // File/Open...: asks for a file and opens it in a tab.
    virtual void openFile() = 0;
};

// Application event filter that routes the main window's keys. The main
// window installs it when it becomes active and removes it when it is
// deactivated or closed.
//
// It looks at a key event only on its first delivery, to the main window's
// own QWindow: every key typed in the window arrives there before Qt hands it
// to the focus widget and then to that widget's ancestors, so each key is
// seen exactly once, whatever has the focus (a QLineEdit, or the focus proxy
// that Qt WebEngine puts inside a QWebEngineView). Dialogs, message boxes and
// popup menus are windows of their own and are never routed.
//
// Besides key presses it takes part in Qt's shortcut-override step: when a
// key is the shortcut of an enabled action of the main window, the focused
// widget is not allowed to claim it for itself (a line edit would keep
// Ctrl+A, Ctrl+C or Ctrl+Left), so the window's commands work with the focus
// anywhere in the window, the address box and the page included.
class AppMessageHook : public QObject
{
    Q_OBJECT
public:
    AppMessageHook(QWidget *mainWindow, KeyRoutingTarget *target, QObject *parent = nullptr);
    ~AppMessageHook() override;

    void install();
    void remove();
    bool isInstalled() const { return m_installed; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isMainWindowEvent(QObject *watched) const;
    bool enabledActionHasShortcut(const QKeyEvent *event) const;
    void apply(const KeyDecision &decision);

    QPointer<QWidget> m_window;
    KeyRoutingTarget *m_target;
    bool m_installed = false;
};
