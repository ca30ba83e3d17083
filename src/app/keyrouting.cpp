#include "app/keyrouting.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWidget>
#include <QWindow>

KeyDecision routeKeyPress(int qtKey, Qt::KeyboardModifiers modifiers, const KeyContext &context)
{
    KeyDecision decision;
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    const bool alt = modifiers.testFlag(Qt::AltModifier);

    // Alt without Ctrl makes a "system" key: only the Alt commands apply.
    // (Ctrl+Alt is kept with the Ctrl keys, as many layouts type characters
    // with it.)
    if (alt && !ctrl) {
        if (qtKey == Qt::Key_Home && (modifiers & ~Qt::KeypadModifier) == Qt::AltModifier) {
            decision.command = KeyCommand::GoMaster;
            return decision;
        }
        if (qtKey > 0 && qtKey <= 0xFFFF) {
            const AltCommand command = HandleAltKey(QChar(char16_t(qtKey)));
            if (command != AltCommand::None) {
                decision.command = KeyCommand::AltKey;
                decision.alt = command;
            }
        }
        return decision;
    }

    if (qtKey == Qt::Key_Escape) {
        // Esc stops the current page; with none it keeps its usual meaning.
        if (context.hasCurrentTab)
            decision.command = KeyCommand::StopPage;
        return decision;
    }

    switch (qtKey) {
    case Qt::Key_F2:
    case Qt::Key_F3:
    case Qt::Key_F6:
    case Qt::Key_F7:
    case Qt::Key_F8:
    case Qt::Key_F9:
    case Qt::Key_F11:
    case Qt::Key_F12:
        decision.command = KeyCommand::HotUrl;
        decision.hotUrl = qtKey - Qt::Key_F1 + 1;
        return decision;
    default:
        break;
    }

    if (ctrl) {
        switch (qtKey) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab: // Ctrl+Shift+Tab arrives as Backtab
            decision.command = KeyCommand::NextTab;
            break;
        case Qt::Key_K:
            decision.command = KeyCommand::CloseAll;
            break;
        case Qt::Key_O:
            decision.command = KeyCommand::OpenFile;
            break;
        case Qt::Key_S:
            decision.command = KeyCommand::Save;
            break;
        default:
            // Left to the action shortcuts and the focused widget.
            break;
        }
        return decision;
    }

    // A plain key: the page's when a page is there and the address box is
    // not being typed in. Qt delivers it to the focused web view itself;
    // nothing here turns it into a command (Backspace does not go back).
    if (context.hasCurrentTab && !context.addressFocused)
        decision.command = KeyCommand::PassToPage;
    return decision;
}

AltCommand HandleAltKey(QChar key)
{
    switch (key.toUpper().unicode()) {
    case u'F':
        return AltCommand::FileMenu;
    case u'E':
        return AltCommand::RssMenu;
    case u'V':
        return AltCommand::SubmissionMenu;
    case u'A':
        return AltCommand::FavoritesMenu;
    case u'T':
        return AltCommand::HelpMenu;
    case u'D':
        return AltCommand::FocusAddress;
    case u'C':
        return AltCommand::DupPage;
    case u'X':
        return AltCommand::ClosePage;
    case u'Q':
        return AltCommand::TabPrev;
    case u'W':
        return AltCommand::TabNext;
    default:
        return AltCommand::None;
    }
}

QString actionForAltCommand(AltCommand command)
{
    switch (command) {
    case AltCommand::DupPage:
        return QStringLiteral("actDupPage");
    case AltCommand::ClosePage:
        return QStringLiteral("actClosePage");
    case AltCommand::TabPrev:
        return QStringLiteral("actTabPrev");
    case AltCommand::TabNext:
        return QStringLiteral("actTabNext");
    default:
        return QString();
    }
}

AppMessageHook::AppMessageHook(QWidget *mainWindow, KeyRoutingTarget *target, QObject *parent)
    : QObject(parent)
    , m_window(mainWindow)
    , m_target(target)
{
}

AppMessageHook::~AppMessageHook()
{
    remove();
}

void AppMessageHook::install()
{
    if (m_installed || !qApp)
        return;
    qApp->installEventFilter(this);
    m_installed = true;
}

void AppMessageHook::remove()
{
    if (!m_installed)
        return;
    if (qApp)
        qApp->removeEventFilter(this);
    m_installed = false;
}

bool AppMessageHook::isMainWindowEvent(QObject *watched) const
{
    // The first delivery of a window-system key event is to the top-level
    // QWindow; later deliveries (focus widget, its parents, the inner window
    // of a Qt Quick based widget) have other receivers and are skipped.
    return m_window && watched->isWindowType() && watched == m_window->windowHandle();
}

bool AppMessageHook::enabledActionHasShortcut(const QKeyEvent *event) const
{
    const int key = event->key();
    if (key == 0 || key == Qt::Key_unknown)
        return false;
    const QKeyCombination pressed(event->modifiers() & ~Qt::KeypadModifier, Qt::Key(key));
    const QList<QAction *> actions = m_window->actions();
    for (const QAction *action : actions) {
        if (!action->isEnabled() || !action->isVisible())
            continue;
        const QList<QKeySequence> shortcuts = action->shortcuts();
        for (const QKeySequence &sequence : shortcuts) {
            if (sequence.count() == 1 && sequence[0] == pressed)
                return true;
        }
    }
    return false;
}

bool AppMessageHook::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    if (!m_target || !isMainWindowEvent(watched))
        return false;
    auto *keyEvent = static_cast<QKeyEvent *>(event);

    if (type == QEvent::ShortcutOverride) {
        // Keep the override unaccepted and away from the focus widget: Qt
        // then looks the key up in the shortcut map and runs the action.
        if (enabledActionHasShortcut(keyEvent)) {
            keyEvent->ignore();
            return true;
        }
        return false;
    }

    KeyContext context;
    context.hasCurrentTab = m_target->hasCurrentTab();
    context.addressFocused = m_target->addressBoxHasFocus();
    const KeyDecision decision = routeKeyPress(keyEvent->key(), keyEvent->modifiers(), context);
    if (!decision.consumesKey())
        return false;
    keyEvent->accept();
    apply(decision);
    return true;
}

void AppMessageHook::apply(const KeyDecision &decision)
{
    switch (decision.command) {
    case KeyCommand::StopPage:
        m_target->stopCurrentPage();
        break;
    case KeyCommand::HotUrl:
        m_target->openHotUrl(decision.hotUrl);
        break;
    case KeyCommand::NextTab:
        m_target->runAction(QStringLiteral("actTabNext"));
        break;
    case KeyCommand::CloseAll:
        m_target->runAction(QStringLiteral("actCloseAll"));
        break;
    case KeyCommand::OpenFile:
        m_target->openFile();
        break;
    case KeyCommand::Save:
        m_target->runAction(QStringLiteral("actSave"));
        break;
    case KeyCommand::GoMaster:
        m_target->runAction(QStringLiteral("actGoMaster"));
        break;
    case KeyCommand::AltKey:
        switch (decision.alt) {
        case AltCommand::FileMenu:
            m_target->dropMenu(MenuId::File);
            break;
        case AltCommand::RssMenu:
            m_target->dropMenu(MenuId::Rss);
            break;
        case AltCommand::SubmissionMenu:
            m_target->dropMenu(MenuId::Submission);
            break;
        case AltCommand::FavoritesMenu:
            m_target->dropMenu(MenuId::Favorites);
            break;
        case AltCommand::HelpMenu:
            m_target->dropMenu(MenuId::Help);
            break;
        case AltCommand::FocusAddress:
            m_target->focusAddressBox();
            break;
        case AltCommand::DupPage:
        case AltCommand::ClosePage:
        case AltCommand::TabPrev:
        case AltCommand::TabNext:
            m_target->runAction(actionForAltCommand(decision.alt));
            break;
        case AltCommand::None:
            break;
        }
        break;
    case KeyCommand::NotHandled:
    case KeyCommand::PassToPage:
        break;
    }
}
