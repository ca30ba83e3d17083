#include "ui/menubarbutton.h"

#include <QCursor>
#include <QMenu>
#include <QMouseEvent>

MenuBarButton::MenuBarButton(QMenu *menu, QWidget *parent)
    : QToolButton(parent)
{
    setText(menu->title());
    // Kept as the button's menu for the keyboard routing and for assistive
    // technology ("has a menu"); a press opens it here, not in the base class.
    setMenu(menu);
    setPopupMode(QToolButton::DelayedPopup);
    setAutoRaise(true);
    // The drop-down arrow would make the buttons look unlike a menu bar.
    setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    connect(menu, &QMenu::aboutToHide, this, [this] {
        setDown(false);
        // The pointer went to the menu: unless it is back over the button,
        // the button is no longer under it.
        if (!rect().contains(mapFromGlobal(QCursor::pos())))
            setAttribute(Qt::WA_UnderMouse, false);
        update();
    });
    // Space or Enter on the focused button.
    connect(this, &QToolButton::clicked, this, &MenuBarButton::openMenu);
}

void MenuBarButton::openMenu()
{
    if (!menu() || menu()->isVisible())
        return;
    setDown(true);
    menu()->popup(mapToGlobal(QPoint(0, height())));
}

void MenuBarButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QToolButton::mousePressEvent(event);
        return;
    }
    event->accept();
    openMenu();
}

void MenuBarButton::mouseReleaseEvent(QMouseEvent *event)
{
    // The release of the press that opened the menu: the button stays down
    // with its menu open and clicks nothing.
    if (menu() && menu()->isVisible()) {
        event->accept();
        return;
    }
    QToolButton::mouseReleaseEvent(event);
}
