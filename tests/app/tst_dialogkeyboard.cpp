// The keyboard through the program's dialogs, on the real dialogs: Tab
// reaches every control in reading order (top to bottom, left to right
// within a line), and every control it reaches has an accessible name.
// The main window's side panel is checked in tst_firstuse.

#include "app/about/aboutform.h"
#include "app/about/linkcommands.h"
#include "app/about/linklabel.h"
#include "browser/addfavoritedialog.h"
#include "browser/organizefavoritesdialog.h"
#include "submit/setupunit.h"

#include "util/testmain.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

bool isControl(QWidget *widget)
{
    return qobject_cast<QAbstractButton *>(widget) || qobject_cast<QAbstractItemView *>(widget)
        || qobject_cast<QComboBox *>(widget) || qobject_cast<QLineEdit *>(widget)
        || qobject_cast<LinkLabel *>(widget);
}

// The control a focus widget stands for (an editable combo box's line edit
// is its combo box).
QWidget *controlOf(QWidget *widget)
{
    if (widget && qobject_cast<QComboBox *>(widget->parentWidget()))
        return widget->parentWidget();
    return widget;
}

QString describe(QWidget *widget)
{
    return QStringLiteral("%1 %2").arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName());
}

} // namespace

class TestDialogKeyboard : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Walks Tab from the dialog's first focus back to it.
    static QList<QWidget *> tabChain(QDialog *dialog)
    {
        QList<QWidget *> chain;
        QWidget *first = controlOf(QApplication::focusWidget());
        if (!first)
            return chain;
        chain.append(first);
        for (int i = 0; i < 80; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *now = controlOf(QApplication::focusWidget());
            if (!now || now == first || !dialog->isAncestorOf(now))
                break;
            if (!chain.contains(now))
                chain.append(now);
        }
        return chain;
    }

    void checkDialog(QDialog *dialog)
    {
        dialog->show();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        QTRY_VERIFY(QApplication::focusWidget() && dialog->isAncestorOf(QApplication::focusWidget()));
        const QList<QWidget *> chain = tabChain(dialog);
        QVERIFY(chain.size() >= 2);

        // Every control the keyboard should reach is reached.
        QStringList missed;
        for (QWidget *widget : dialog->findChildren<QWidget *>()) {
            if (!isControl(widget) || controlOf(widget) != widget || !widget->isVisible() || !widget->isEnabled()
                || !(widget->focusPolicy() & Qt::TabFocus))
                continue;
            if (!chain.contains(widget))
                missed.append(describe(widget));
        }
        QVERIFY2(missed.isEmpty(), qPrintable(QStringLiteral("not reached: ") + missed.join(QStringLiteral(", "))));

        // Reading order: from the control nearest the top left, each next one
        // is further right on the same line or on a line below.
        auto topLeft = [dialog](QWidget *w) { return w->mapTo(dialog, QPoint(0, 0)); };
        qsizetype start = 0;
        for (qsizetype i = 1; i < chain.size(); ++i) {
            const QPoint a = topLeft(chain[i]), b = topLeft(chain[start]);
            if (a.y() < b.y() - 4 || (qAbs(a.y() - b.y()) <= 4 && a.x() < b.x()))
                start = i;
        }
        QList<QWidget *> ordered = chain.mid(start) + chain.mid(0, start);
        for (qsizetype i = 1; i < ordered.size(); ++i) {
            QWidget *before = ordered[i - 1], *after = ordered[i];
            const QRect a(topLeft(before), before->size()), b(topLeft(after), after->size());
            // Side by side (a list and the buttons beside it count as one
            // line): further right. Otherwise: below.
            const bool sameLine = b.top() < a.bottom() && b.bottom() > a.top();
            const bool fine = sameLine ? b.left() > a.left() : b.top() > a.top();
            QVERIFY2(fine, qPrintable(describe(before) + QStringLiteral(" then ") + describe(after)));
        }

        QStringList unnamed;
        for (QWidget *widget : chain) {
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
            if (!accessible || accessible->text(QAccessible::Name).trimmed().isEmpty())
                unnamed.append(describe(widget));
        }
        QVERIFY2(unnamed.isEmpty(), qPrintable(QStringLiteral("no name: ") + unnamed.join(QStringLiteral(", "))));
        dialog->reject();
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void rssFeedsDialog()
    {
        TSetupForm dialog(m_dir.filePath(QStringLiteral("rssetup.ini")), [](const FeedInfo &) {});
        checkDialog(&dialog);
    }

    void addFavoriteDialog()
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("Favorites/News"));
        AddFavoriteDialog dialog(m_dir.filePath(QStringLiteral("Favorites")), QStringLiteral("A page"),
                                 QStringLiteral("http://127.0.0.1/a"));
        checkDialog(&dialog);
    }

    void organizeFavoritesDialog()
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("Favorites/News"));
        OrganizeFavoritesDialog dialog(m_dir.filePath(QStringLiteral("Favorites")));
        checkDialog(&dialog);
    }

    void aboutDialog()
    {
        QList<QUrl> opened;
        TAboutForm dialog(LinkCommands([&opened](const QUrl &url) { opened.append(url); }), nullptr);
        checkDialog(&dialog);
        // A link reached with the keyboard opens with Enter.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        const QList<LinkLabel *> links = dialog.findChildren<LinkLabel *>();
        QVERIFY(!links.isEmpty());
        links.first()->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), links.first());
        QTest::keyClick(links.first(), Qt::Key_Return);
        QCOMPARE(opened.size(), 1);
        dialog.reject();
    }
};

VAREMBRA_TEST_MAIN(TestDialogKeyboard)
#include "tst_dialogkeyboard.moc"
