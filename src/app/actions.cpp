/*
 * Builds the window's named commands from a fixed table and decides which of them are enabled. The
 * ActionList constructor turns each table row into a QAction child and keeps the row's enable rule
 * in a list parallel to the actions. updateEnabled() passes a CommandState snapshot through
 * isEnabled() for every action, so it has to be called again whenever that state changes.
 */
#include "app/actions.h"

#include <QAction>
#include <QKeySequence>
#include <QWidget>

namespace {

// One row of the action table; its position in the table becomes its position in the action list.
struct ActionDef
{
    const char *name;
    const char *caption;
    const char *hint; // nullptr: the action has no hint of its own
    QKeyCombination shortcut; // Qt::Key_unknown: none
    EnableRule rule;
    bool checkable;
};

// Marks a row without a shortcut; the constructor compares only the key, so such an action gets no
// shortcut at all.
constexpr QKeyCombination NoKey = QKeyCombination(Qt::Key_unknown);

// In the order of the action list.
const ActionDef kActions[] = {
    {"actGoBack", "Back", "Back", Qt::ALT | Qt::Key_Left, EnableRule::CanGoBack, false},
    {"actGoFrwr", "Forward", "Forward", Qt::ALT | Qt::Key_Right, EnableRule::CanGoForward, false},
    {"actRefresh", "Refresh", "Refresh", QKeyCombination(Qt::Key_F5), EnableRule::TabOpen, false},
    {"actStop", "Stop", "Stop", QKeyCombination(Qt::Key_Escape), EnableRule::TabOpen, false},
    {"actSave", "Save", "Save", Qt::CTRL | Qt::Key_S, EnableRule::PageIdle, false},
    {"actPrint", "Print", "Print", Qt::CTRL | Qt::Key_P, EnableRule::PageIdle, false},
    {"actClosePage", "Close Page", "Close Page", Qt::ALT | Qt::Key_X, EnableRule::TabOpen, false},
    {"actCopy", "Copy", "Copy", Qt::CTRL | Qt::Key_C, EnableRule::PageIdle, false},
    {"actSelectAll", "Select All", "Select All", Qt::CTRL | Qt::Key_A, EnableRule::PageIdle, false},
    {"actFind", "Find", "Find", Qt::CTRL | Qt::Key_F, EnableRule::PageIdle, false},
    {"actPageSetup", "Page Setup", "Page Setup", NoKey, EnableRule::TabOpen, false},
    {"actProperties", "Properties", "Properties", NoKey, EnableRule::TabOpen, false},
    // Shows the side panel; checked while it is visible, so that the
    // "Browser" toolbar button linked to it looks pressed.
    {"actShowFavorite", "Favorites", "Favorites", Qt::CTRL | Qt::Key_T, EnableRule::Always, true},
    {"actGoMaster", "Go Master", "Go Master", Qt::ALT | Qt::Key_Home, EnableRule::Always, false},
    {"actTabNext", "Next Tab", "Next Tab", Qt::CTRL | Qt::Key_Right, EnableRule::TwoTabs, false},
    {"actCloseAll", "Close All", nullptr, Qt::CTRL | Qt::Key_K, EnableRule::TabOpen, false},
    {"actDupPage", "Dup Page", nullptr, Qt::ALT | Qt::Key_C, EnableRule::TabOpen, false},
    {"actTabPrev", "Tab Prev", nullptr, Qt::CTRL | Qt::Key_Left, EnableRule::TwoTabs, false},
};

} // namespace

bool isEnabled(EnableRule rule, const CommandState &state)
{
    switch (rule) {
    case EnableRule::TabOpen:
        return state.hasTab;
    case EnableRule::PageIdle:
        // Without a tab the page commands stay usable from the address box,
        // where Copy takes the box's text.
        return state.hasTab ? !state.busy : state.addressFocused;
    case EnableRule::CanGoBack:
        return state.hasTab && state.canGoBack;
    case EnableRule::CanGoForward:
        return state.hasTab && state.canGoForward;
    // Looks at the tab count alone, not at hasTab: with tabCount 2 the rule enables the action
    // whatever hasTab says.
    case EnableRule::TwoTabs:
        return state.tabCount >= 2;
    case EnableRule::Always:
        return true;
    }
    // Reached only for a value outside the listed enumerators.
    return true;
}

ActionList::ActionList(QWidget *window)
    : QObject(window)
{
    setObjectName(QStringLiteral("actMenu"));
    for (const ActionDef &def : kActions) {
        auto *action = new QAction(QString::fromLatin1(def.caption), this);
        action->setObjectName(QString::fromLatin1(def.name));
        if (def.hint) {
            action->setStatusTip(QString::fromLatin1(def.hint));
            action->setToolTip(QString::fromLatin1(def.hint));
        }
        // A shortcut is set only for a known key, e.g. Alt+Left for actGoBack, and never for a
        // NoKey row.
        if (def.shortcut.key() != Qt::Key_unknown)
            action->setShortcut(QKeySequence(def.shortcut));
        // The window context ties the shortcut to the window the action is added to below; with a
        // null window the action is added to no widget.
        action->setShortcutContext(Qt::WindowShortcut);
        action->setCheckable(def.checkable);
        if (window)
            window->addAction(action);
        m_actions.append(action);
        // Appended at the same index as its action, which ruleOf() and updateEnabled() rely on
        // when they pair the two lists by position.
        m_rules.append(def.rule);
    }
}

QAction *ActionList::action(const QString &name) const
{
    // Linear search in list order; the first action with the name wins.
    for (QAction *a : m_actions) {
        if (a->objectName() == name)
            return a;
    }
    return nullptr;
}

EnableRule ActionList::ruleOf(const QString &name) const
{
    for (qsizetype i = 0; i < m_actions.size(); ++i) {
        if (m_actions.at(i)->objectName() == name)
            return m_rules.at(i);
    }
    return EnableRule::Always;
}

void ActionList::updateEnabled(const CommandState &state)
{
    for (qsizetype i = 0; i < m_actions.size(); ++i)
        m_actions.at(i)->setEnabled(isEnabled(m_rules.at(i), state));
}

bool ActionList::execute(const QString &name)
{
    QAction *a = action(name);
    // Uses the enabled state left by the last updateEnabled(), not the window's current state; an
    // unknown or disabled action is not triggered.
    if (!a || !a->isEnabled())
        return false;
    // On the checkable actShowFavorite, trigger() also flips the checked state.
    a->trigger();
    return true;
}
