// The main window's page commands as one list of named actions ("actMenu"),
// shared by the menus, the toolbar buttons and the keyboard.
//
// The list owns the QAction objects: name, caption, hint and shortcut. What a
// command does is connected by the main window (each action's `triggered`);
// whether it is enabled follows from a small snapshot of the window's state
// through the pure function isEnabled(), applied by updateEnabled().
#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QAction;
class QWidget;

enum class EnableRule {
    TabOpen,      // there is a current tab
    PageIdle,     // current tab not busy; with no tab: the address box has the focus
    CanGoBack,    // current tab that can go back
    CanGoForward, // current tab that can go forward
    TwoTabs,      // at least two tabs
    Always,
};

// What the enabled rules look at; filled by the main window.
struct CommandState
{
    bool hasTab = false;        // there is a current tab
    bool busy = false;          // the current tab's page is loading
    bool canGoBack = false;     // the current tab's history allows Back
    bool canGoForward = false;  // the current tab's history allows Forward
    bool addressFocused = false; // the address box has the keyboard focus
    int tabCount = 0;           // pages in the tab control
};

bool isEnabled(EnableRule rule, const CommandState &state);

class ActionList : public QObject
{
    Q_OBJECT
public:
    // Creates every action as a child of this list and adds it to `window`, so
    // that its shortcut works anywhere inside that window (and only there).
    explicit ActionList(QWidget *window);

    // The action with this object name (e.g. "actGoBack"), or nullptr.
    QAction *action(const QString &name) const;
    // All actions in list order.
    QList<QAction *> actions() const { return m_actions; }
    // The enabled rule of a named action; Always for an unknown name.
    EnableRule ruleOf(const QString &name) const;

    // Applies the enabled rule of every action to this state.
    void updateEnabled(const CommandState &state);

    // Runs a named action if it is enabled; false when it is unknown or
    // disabled. Used where a key or a menu entry asks for a command by name.
    bool execute(const QString &name);

private:
    QList<QAction *> m_actions;
    QList<EnableRule> m_rules; // parallel to m_actions
};
