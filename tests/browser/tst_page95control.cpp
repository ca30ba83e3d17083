// The browser tab control: hit test, Ctrl+drag reordering, notifications of
// user switches, popup menu and the inactive tab colour.
#include "ui/page95control.h"

#include "util/testmain.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QTabBar>

// Each test function gets a shown 600x400 window holding a TPage95Control with three pages named
// First, Second and Third. init builds them afresh and cleanup destroys them.
class TestPage95Control : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test function, so each test starts from the same three pages in the order
    // First, Second, Third. The tests expect First to be the active page at that point.
    void init()
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(600, 400);
        // The control is a child of the window, so destroying the window in cleanup also deletes
        // the control and its pages. m_pc is not cleared and points at freed memory until the next
        // init.
        m_pc = new TPage95Control(m_window.get());
        m_pc->resize(600, 400);
        // m_pages still holds pointers from the previous test, whose pages were deleted with the
        // old window, so it is emptied before it is refilled.
        m_pages.clear();
        for (const char *name : {"First", "Second", "Third"}) {
            auto *page = new QWidget(m_pc);
            page->setObjectName(name);
            // Each caption is the name followed by 14 spaces, for example "First" becomes 19
            // characters. The drag test checks that a moved page keeps this caption unchanged.
            m_pc->addPage(page, QString::fromLatin1(name) + QString(14, u' '));
            m_pages.append(page);
        }
        m_window->show();
        // Waiting for the window to be exposed means tab geometry is laid out before hit tests and
        // mouse events read tabRect.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // Resetting the unique_ptr deletes the window and, through Qt parent ownership, the control
    // and every page.
    void cleanup() { m_window.reset(); }

    void objectNames()
    {
        // Checks the fixed object names that the control gives itself and its popup menu.
        QCOMPARE(m_pc->objectName(), QStringLiteral("pc"));
        QCOMPARE(m_pc->popTab()->objectName(), QStringLiteral("popTab"));
    }

    void inactiveTabColour()
    {
        // colorFromBgr reads the low byte as red and the high byte as blue. In the second row,
        // 0x808000 gives red 0x00, green 0x80 and blue 0x80.
        QCOMPARE(colorFromBgr(10530479), QColor(0xAF, 0xAE, 0xA0));
        QCOMPARE(colorFromBgr(0x808000), QColor(0x00, 0x80, 0x80));
        // The inactive tab colour equals the first conversion above.
        QCOMPARE(TPage95Control::inactiveTabColor(), QColor(0xAF, 0xAE, 0xA0));
        // WA_Hover must be unset on the tab bar, so tabs are not repainted as the mouse passes
        // over them.
        QVERIFY(!m_pc->tabBar()->testAttribute(Qt::WA_Hover)); // no hot tracking
    }

    void hitTest()
    {
        // tabCenter maps each tab centre into the control's coordinates, because tabIndexAt takes
        // points relative to the control, not to the tab bar.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(m_pc->tabIndexAt(tabCenter(i)), i);
        // In a 600x400 control, the point (300, 300) lies in the page area below the tabs, so no
        // tab is hit and the result is -1.
        QCOMPARE(m_pc->tabIndexAt(QPoint(300, 300)), -1); // the page area
    }

    // Each row gives the button pressed, all buttons held, the modifiers, and whether
    // isTabDragStart accepts them. Only Ctrl alone together with the left button alone starts a
    // drag.
    void dragStartRule_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("starts");
        QTest::newRow("ctrl+left") << int(Qt::LeftButton) << int(Qt::LeftButton) << int(Qt::ControlModifier) << true;
        QTest::newRow("left") << int(Qt::LeftButton) << int(Qt::LeftButton) << int(Qt::NoModifier) << false;
        QTest::newRow("ctrl+shift+left") << int(Qt::LeftButton) << int(Qt::LeftButton)
                                         << int(Qt::ControlModifier | Qt::ShiftModifier) << false;
        QTest::newRow("ctrl+alt+left") << int(Qt::LeftButton) << int(Qt::LeftButton)
                                       << int(Qt::ControlModifier | Qt::AltModifier) << false;
        QTest::newRow("ctrl+right") << int(Qt::RightButton) << int(Qt::RightButton) << int(Qt::ControlModifier) << false;
        // A second held button rules out a drag even with Ctrl and a left-button press.
        QTest::newRow("ctrl+left with right held") << int(Qt::LeftButton) << int(Qt::LeftButton | Qt::RightButton)
                                                   << int(Qt::ControlModifier) << false;
    }
    void dragStartRule()
    {
        QFETCH(int, button);
        QFETCH(int, buttons);
        QFETCH(int, modifiers);
        QFETCH(bool, starts);
        QCOMPARE(isTabDragStart(Qt::MouseButton(button), Qt::MouseButtons(buttons),
                                Qt::KeyboardModifiers(modifiers)),
                 starts);
    }

    // A Ctrl+press on tab 0 starts a drag, and releasing over tab 2 moves the dragged page to
    // index 2. The page stays active and keeps its caption.
    void ctrlDragMovesTheActivePage()
    {
        QTabBar *bar = m_pc->tabBar();
        QTest::mousePress(bar, Qt::LeftButton, Qt::ControlModifier, bar->tabRect(0).center());
        // The drag state is set on the press itself, before any mouse movement.
        QVERIFY(m_pc->isDraggingTab());
        QCOMPARE(m_pc->ActivePage(), m_pages[0]);
        QTest::mouseRelease(bar, Qt::LeftButton, Qt::ControlModifier, bar->tabRect(2).center());
        QVERIFY(!m_pc->isDraggingTab());
        // First is taken from index 0 and dropped at index 2, so Second and Third shift left:
        // Second, Third, First.
        QCOMPARE(pageOrder(), (QStringList{"Second", "Third", "First"}));
        QCOMPARE(m_pc->ActivePage(), m_pages[0]);
        QCOMPARE(m_pc->pageCaption(m_pages[0]), QStringLiteral("First") + QString(14, u' '));
    }

    void ctrlShiftDoesNotDrag()
    {
        QTabBar *bar = m_pc->tabBar();
        // Ctrl with Shift is not a drag start, so the later release over tab 2 must leave the
        // order unchanged.
        QTest::mousePress(bar, Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier, bar->tabRect(0).center());
        QVERIFY(!m_pc->isDraggingTab());
        QTest::mouseRelease(bar, Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier, bar->tabRect(2).center());
        QCOMPARE(pageOrder(), (QStringList{"First", "Second", "Third"}));
    }

    void dropOnNoTabChangesNothing()
    {
        QTabBar *bar = m_pc->tabBar();
        QTest::mousePress(bar, Qt::LeftButton, Qt::ControlModifier, bar->tabRect(1).center());
        QVERIFY(m_pc->isDraggingTab());
        // A point 40 pixels past the last tab's right edge, on the tabs' row, is inside the bar
        // but outside every tab. The next line confirms this before the drop relies on it.
        const QPoint empty(bar->tabRect(2).right() + 40, bar->tabRect(2).center().y());
        QCOMPARE(bar->tabAt(empty), -1);
        QTest::mouseRelease(bar, Qt::LeftButton, Qt::ControlModifier, empty);
        QVERIFY(!m_pc->isDraggingTab());
        QCOMPARE(pageOrder(), (QStringList{"First", "Second", "Third"}));
        // The Ctrl+press on Second made it active, and a drop on no tab keeps it active without
        // moving anything.
        QCOMPARE(m_pc->ActivePage(), m_pages[1]);
    }

    void userSwitchNotifies()
    {
        QStringList events;
        // changing is recorded while the old page is still active, and changed once the new page
        // is active, so both the order and the page names are observable.
        connect(m_pc, &TPage95Control::changing, this, [&] { events << "changing:" + m_pc->ActivePage()->objectName(); });
        connect(m_pc, &TPage95Control::changed, this, [&] { events << "changed:" + m_pc->ActivePage()->objectName(); });
        QTest::mouseClick(m_pc->tabBar(), Qt::LeftButton, {}, m_pc->tabBar()->tabRect(2).center());
        // Clicking tab 2 while First is active gives exactly one changing for First, followed by
        // one changed for Third.
        QCOMPARE(events, (QStringList{"changing:First", "changed:Third"}));
        // A click on the active tab, and programmatic changes, notify nothing.
        events.clear();
        QTest::mouseClick(m_pc->tabBar(), Qt::LeftButton, {}, m_pc->tabBar()->tabRect(2).center());
        m_pc->setActivePage(m_pages[1]);
        // None of these three calls may emit changing or changed: a click on the already active
        // tab, setActivePage and removePage.
        m_pc->removePage(m_pages[1]);
        QVERIFY(events.isEmpty());
    }

    void popupMenu()
    {
        QAction closePage(tr("Close Page"), m_window.get());
        QAction closeAll(tr("Close All"), m_window.get());
        QSignalSpy closed(&closePage, &QAction::triggered);
        // After this call, popTab holds two items: an item of its own that stands for closePage
        // under the text "Close current tab", and closeAll itself.
        m_pc->setPopupActions(&closePage, &closeAll);
        const QList<QAction *> items = m_pc->popTab()->actions();
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[0]->text(), QStringLiteral("Close current tab"));
        QCOMPARE(items[1], &closeAll);
        // Triggering the menu's own item triggers closePage exactly once, as the spy counts.
        items[0]->trigger();
        QCOMPARE(closed.size(), 1);
        // The menu item follows closePage's enabled state in both directions.
        closePage.setEnabled(false);
        QVERIFY(!items[0]->isEnabled());
        closePage.setEnabled(true);
        QVERIFY(items[0]->isEnabled());
    }

private:
    QPoint tabCenter(int index) const
    {
        // Converts a tab centre from tab bar coordinates to control coordinates, for tabIndexAt.
        return m_pc->tabBar()->mapTo(m_pc, m_pc->tabBar()->tabRect(index).center());
    }
    // Lists the pages' object names in the control's current order, using PageCount and Pages.
    QStringList pageOrder() const
    {
        QStringList names;
        for (int i = 0; i < m_pc->PageCount(); ++i)
            names << m_pc->Pages(i)->objectName();
        return names;
    }

    // Owns the window; the control and pages are Qt children and are deleted with it.
    std::unique_ptr<QWidget> m_window;
    // Non-owning pointer, valid only between init and cleanup.
    TPage95Control *m_pc = nullptr;
    // Pages in creation order, not tab order, so m_pages[0] stays First even after a drag reorders
    // the tabs.
    QList<QWidget *> m_pages;
};

VAREMBRA_TEST_MAIN(TestPage95Control)
#include "tst_page95control.moc"
