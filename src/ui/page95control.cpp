/*
 * Wraps QTabWidget with a tab bar subclass that reports page switches the user makes and drives
 * Ctrl+drag reordering, while the control keeps page lookup by widget, the popup menu and the drag
 * flag. Each user path compares the current index before and after the base handler and then emits
 * changing and changed. Programmatic calls emit nothing. A Ctrl+left press on the bar calls
 * beginTabDrag, and the next left release calls dropTabAt, which moves the current page to the tab
 * under the pointer.
 */
#include "ui/page95control.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>
#include <QWheelEvent>

QColor colorFromBgr(quint32 bgr)
{
    // The low byte is red, the next is green and the third is blue, and the top byte is ignored:
    // for 0x00112233, red is 0x33, green 0x22 and blue 0x11.
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

bool isTabDragStart(Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    // Requiring buttons to equal LeftButton rejects a press while another button is held. Masking
    // out only the keypad bit means Ctrl+Shift leaves Ctrl|Shift, which fails the test.
    return button == Qt::LeftButton && buttons == Qt::LeftButton
        && (modifiers & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

// Tells the control about switches the user makes (clicks, keys, wheel) and
// paints inactive tabs in their own colour without hover highlighting.
class TPage95Control::TabBar : public QTabBar
{
public:
    explicit TabBar(TPage95Control *owner)
        : QTabBar(owner)
        , m_owner(owner)
    {
        // Moving is off because tabs are reordered only through the Ctrl+drag below.
        setAttribute(Qt::WA_Hover, false);
        setMovable(false);
        setElideMode(Qt::ElideNone);
        setUsesScrollButtons(true);
        setDrawBase(true);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        const int before = currentIndex();
        if (event->button() == Qt::LeftButton) {
            const int target = tabAt(event->position().toPoint());
            // changing goes out before the base handler switches, so listeners still see the old
            // ActivePage(). A press on the active tab or on empty bar space sends nothing.
            if (target >= 0 && target != before)
                emit m_owner->changing();
        }
        QTabBar::mousePressEvent(event);
        if (currentIndex() != before)
            emit m_owner->changed();
        // This is checked after the base press, so the pressed tab is already current and is the
        // one dropTabAt moves.
        if (isTabDragStart(event->button(), event->buttons(), event->modifiers()))
            m_owner->beginTabDrag();
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QTabBar::mouseReleaseEvent(event);
        if (m_owner->m_dragging && event->button() == Qt::LeftButton)
            m_owner->dropTabAt(mapTo(m_owner, event->position().toPoint()));
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        const int before = currentIndex();
        QTabBar::keyPressEvent(event);
        m_owner->notifyUserChange(before);
    }

    void wheelEvent(QWheelEvent *event) override
    {
        const int before = currentIndex();
        QTabBar::wheelEvent(event);
        m_owner->notifyUserChange(before);
    }

    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        const QColor inactive = TPage95Control::inactiveTabColor();
        const int current = currentIndex();
        auto drawTab = [&](int i) {
            QStyleOptionTab option;
            initStyleOption(&option, i);
            option.state &= ~QStyle::State_MouseOver;
            if (i != current) {
                option.palette.setColor(QPalette::Window, inactive);
                option.palette.setColor(QPalette::Button, inactive);
            }
            painter.drawControl(QStyle::CE_TabBarTab, option);
        };
        if (drawBase()) {
            QStyleOptionTabBarBase base;
            base.initFrom(this);
            base.shape = shape();
            base.documentMode = documentMode();
            base.rect = rect();
            // The base strip is the bottom PM_TabBarBaseOverlap rows: in a bar with rows 0 to 23
            // and an overlap of 2, its top is 23 - 2 + 1 = 22.
            base.rect.setTop(base.rect.bottom() - style()->pixelMetric(QStyle::PM_TabBarBaseOverlap, nullptr, this) + 1);
            if (current >= 0)
                base.selectedTabRect = tabRect(current);
            painter.drawPrimitive(QStyle::PE_FrameTabBarBase, base);
        }
        for (int i = 0; i < count(); ++i) {
            if (i != current && tabRect(i).intersects(rect()))
                drawTab(i);
        }
        // The active tab last, over its neighbours' edges.
        if (current >= 0)
            drawTab(current);
    }

private:
    TPage95Control *m_owner;
};

TPage95Control::TPage95Control(QWidget *parent)
    : QTabWidget(parent)
    , m_bar(new TabBar(this))
    , m_popTab(new QMenu(this))
{
    setObjectName(QStringLiteral("pc"));
    // QTabWidget needs its bar replaced before any tab is added.
    setTabBar(m_bar);
    m_popTab->setObjectName(QStringLiteral("popTab"));
}

QColor TPage95Control::inactiveTabColor()
{
    return colorFromBgr(10530479);
}

void TPage95Control::setActivePage(QWidget *page)
{
    // Null pages and pages not in this control are ignored. No signal follows, since only the
    // event handlers notify.
    if (page && indexOf(page) >= 0)
        setCurrentWidget(page);
}

void TPage95Control::addPage(QWidget *page, const QString &caption)
{
    addTab(page, caption);
}

void TPage95Control::removePage(QWidget *page)
{
    const int index = indexOf(page);
    if (index >= 0)
        removeTab(index);
}

void TPage95Control::setPageCaption(QWidget *page, const QString &caption)
{
    const int index = indexOf(page);
    if (index >= 0)
        setTabText(index, caption);
}

QString TPage95Control::pageCaption(QWidget *page) const
{
    const int index = indexOf(page);
    return index >= 0 ? tabText(index) : QString();
}

void TPage95Control::movePage(int from, int to)
{
    if (from < 0 || to < 0 || from >= count() || to >= count() || from == to)
        return;
    // Out-of-range or equal indices are ignored above. Moving the tab on the bar also reorders the
    // pages, because QTabWidget follows its bar's moves.
    m_bar->moveTab(from, to);
}

int TPage95Control::tabIndexAt(const QPoint &pos) const
{
    return m_bar->tabAt(m_bar->mapFrom(this, pos));
}

void TPage95Control::setPopupActions(QAction *closePage, QAction *closeAll)
{
    m_popTab->clear();
    if (closePage) {
        // The menu names the action for what it does here.
        auto *closeCurrent = new QAction(tr("Close current tab"), m_popTab);
        closeCurrent->setObjectName(QStringLiteral("mniCloseCurrentTab"));
        // The shortcut is copied only once. The enabled state is kept in step through changed, and
        // a trigger is forwarded to closePage.
        closeCurrent->setShortcut(closePage->shortcut());
        closeCurrent->setEnabled(closePage->isEnabled());
        connect(closePage, &QAction::changed, closeCurrent,
                [closeCurrent, closePage] { closeCurrent->setEnabled(closePage->isEnabled()); });
        connect(closeCurrent, &QAction::triggered, closePage, [closePage] { closePage->trigger(); });
        m_popTab->addAction(closeCurrent);
    }
    if (closeAll)
        m_popTab->addAction(closeAll);
}

void TPage95Control::contextMenuEvent(QContextMenuEvent *event)
{
    // With no actions the base handling runs. Otherwise the menu opens for a context request
    // anywhere in the control, not only over a tab.
    if (m_popTab->isEmpty()) {
        QTabWidget::contextMenuEvent(event);
        return;
    }
    m_popTab->popup(event->globalPos());
    event->accept();
}

void TPage95Control::keyPressEvent(QKeyEvent *event)
{
    const int before = currentIndex();
    QTabWidget::keyPressEvent(event);
    notifyUserChange(before);
}

void TPage95Control::beginTabDrag()
{
    m_dragging = true;
    m_bar->setCursor(Qt::DragMoveCursor);
}

void TPage95Control::dropTabAt(const QPoint &pos)
{
    m_dragging = false;
    m_bar->unsetCursor();
    // A drop outside every tab changes nothing, and a drop on the dragged tab itself stops at
    // movePage's equal-index check.
    const int target = tabIndexAt(pos);
    if (target >= 0)
        movePage(currentIndex(), target);
}

void TPage95Control::notifyUserChange(int before)
{
    // Keys and the wheel switch first; the pair of notifications follows so
    // that listeners see the same sequence as for a click.
    if (currentIndex() != before) {
        emit changing();
        emit changed();
    }
}
