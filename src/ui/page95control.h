// The browser tab control: ordered pages with flat tabs, an active page,
// notifications when the user switches pages, a popup menu, a hit test of a
// point against the tabs, and reordering by Ctrl+dragging a tab onto another.
#pragma once

#include <QColor>
#include <QTabWidget>

class QAction;
class QMenu;

// A colour given as a Windows COLORREF (0x00BBGGRR).
QColor colorFromBgr(quint32 bgr);

// Whether a mouse press starts dragging a tab: exactly Ctrl with the left
// button alone (Ctrl+Shift or a second button does not).
bool isTabDragStart(Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

class TPage95Control : public QTabWidget
{
    Q_OBJECT
public:
    explicit TPage95Control(QWidget *parent);

    // Colour of the tabs that are not active: COLORREF 10530479.
    static QColor inactiveTabColor();

    int PageCount() const { return count(); }
    QWidget *Pages(int index) const { return widget(index); }
    QWidget *ActivePage() const { return currentWidget(); }
    // Programmatic changes of the active page send no notification.
    void setActivePage(QWidget *page);

    // Appends a page as the last one.
    void addPage(QWidget *page, const QString &caption);
    void removePage(QWidget *page);
    void setPageCaption(QWidget *page, const QString &caption);
    QString pageCaption(QWidget *page) const;
    void movePage(int from, int to);

    // Index of the tab under `pos` (in this control's coordinates), or -1.
    int tabIndexAt(const QPoint &pos) const;

    // The popup menu of the tabs, "popTab": "Close current tab" runs
    // `closePage`, then `closeAll` as it is.
    QMenu *popTab() const { return m_popTab; }
    void setPopupActions(QAction *closePage, QAction *closeAll);

    bool isDraggingTab() const { return m_dragging; }

signals:
    // The user is about to switch to another page (always allowed).
    void changing();
    // The user switched pages; ActivePage() is the new one.
    void changed();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    class TabBar;
    friend class TabBar;

    void beginTabDrag();
    void dropTabAt(const QPoint &pos);
    void notifyUserChange(int before);

    TabBar *m_bar;
    QMenu *m_popTab;
    bool m_dragging = false;
};
