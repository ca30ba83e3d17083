// A button of the menu bar, which is drawn as a tool bar: pressing it opens
// its menu below it without waiting for the menu to close, so the button is
// drawn pressed exactly while the menu is open, and the chosen command (which
// may show a dialog) runs with the button already up.
#pragma once

#include <QToolButton>

class QMenu;

class MenuBarButton : public QToolButton
{
    Q_OBJECT
public:
    MenuBarButton(QMenu *menu, QWidget *parent = nullptr);

    // Opens the menu below the button (as a press does).
    void openMenu();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};
