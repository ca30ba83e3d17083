/*
 * Tests the about dialog: its fixed size, texts, icon, link styling, what its two links open and
 * how Enter or OK accept and hide it. Each test builds its form through makeForm, which gives the
 * dialog a LinkCommands wrapping a lambda that appends every requested URL to m_opened. Tests
 * therefore read opened links from that list, and nothing is launched outside the test. init and
 * cleanup bracket each test with a fresh owner widget that parents the form, so its deletion also
 * disposes of the dialog.
 */
#include "app/about/aboutform.h"
#include "app/about/linklabel.h"
#include "core/appinfo.h"

#include "util/testmain.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

class TestAboutForm : public QObject
{
    Q_OBJECT

private:
    // Every URL the dialog asked to open, in request order; cleared in init so each test counts
    // from zero.
    QList<QUrl> m_opened;
    // Parent of every form made in a test; deleting it in cleanup also deletes those forms, which
    // are its children.
    QWidget *m_owner = nullptr;

    TAboutForm *makeForm()
    {
        // The lambda captures this, so a form must not outlive the test object; parenting it to
        // m_owner keeps its lifetime inside one test.
        return new TAboutForm(LinkCommands([this](const QUrl &url) { m_opened.append(url); }), m_owner);
    }

private slots:
    void init()
    {
        m_opened.clear();
        m_owner = new QWidget;
    }
    void cleanup() { delete m_owner; }

    void contents()
    {
        TAboutForm *form = makeForm();
        QCOMPARE(form->objectName(), QStringLiteral("AboutForm"));
        QCOMPARE(form->windowTitle(), QStringLiteral("About"));
        QCOMPARE(form->size(), QSize(382, 182));
        // Equal minimum and maximum sizes mean the dialog cannot be resized.
        QCOMPARE(form->minimumSize(), form->maximumSize());

        QCOMPARE(form->titleLabel()->text(), appinfo::ProductTitle);
        QVERIFY(form->titleLabel()->font().bold());
        QCOMPARE(form->webSiteLink()->text(), appinfo::MakerWebSite);
        QCOMPARE(form->emailLink()->text(), appinfo::ContactEmail);
        auto *visit = form->findChild<QLabel *>(QStringLiteral("lblVisit"));
        QVERIFY(visit);
        QVERIFY(visit->text().contains(QStringLiteral("web site")));

        auto *icon = form->findChild<QLabel *>(QStringLiteral("imgIcon"));
        QVERIFY(icon);
        // deviceIndependentSize divides by the pixmap's device pixel ratio, so a 64x64 image at
        // ratio 2 also passes as 32x32.
        QCOMPARE(icon->pixmap().deviceIndependentSize().toSize(), QSize(32, 32));

        QCOMPARE(form->okButton()->text(), QStringLiteral("OK"));
        QVERIFY(form->okButton()->isDefault());

        for (LinkLabel *link : {form->webSiteLink(), form->emailLink()}) {
            QCOMPARE(link->palette().color(QPalette::WindowText), QColor(Qt::blue));
            QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
        }
    }

    void linksOpenAddresses()
    {
        TAboutForm *form = makeForm();
        form->show();
        // Clicks sent before the window is exposed may never be delivered, hence the wait.
        QVERIFY(QTest::qWaitForWindowExposed(form));
        QTest::mouseClick(form->webSiteLink(), Qt::LeftButton);
        QCOMPARE(m_opened, QList<QUrl>{QUrl(appinfo::MakerWebSite)});
        QTest::mouseClick(form->emailLink(), Qt::LeftButton);
        // value(1) yields an empty QUrl instead of asserting if the second click recorded nothing.
        // The email opens with a mailto: prefix, while the web site opens as its bare text.
        QCOMPARE(m_opened.value(1), QUrl("mailto:" + appinfo::ContactEmail));
        // A right click is not a link click.
        QTest::mouseClick(form->emailLink(), Qt::RightButton);
        // Still two entries: the right click added nothing.
        QCOMPARE(m_opened.size(), 2);
        // The dialog stays open after a link.
        QVERIFY(form->isVisible());
    }

    void enterAndOkClose_data()
    {
        QTest::addColumn<bool>("useEnter");
        QTest::newRow("Enter") << true;
        QTest::newRow("OK click") << false;
    }
    void enterAndOkClose()
    {
        QFETCH(bool, useEnter);
        TAboutForm *form = makeForm();
        // The spy is attached before show, so every accept from this point on is counted.
        QSignalSpy accepted(form, &QDialog::accepted);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        if (useEnter)
            QTest::keyClick(form, Qt::Key_Return);
        else
            QTest::mouseClick(form->okButton(), Qt::LeftButton);
        QCOMPARE(accepted.size(), 1);
        QVERIFY(!form->isVisible());
        // Closing the dialog must not go through the link callback.
        QVERIFY(m_opened.isEmpty());

        // Shown again later, it works the same.
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        QTest::keyClick(form, Qt::Key_Return);
        QCOMPARE(accepted.size(), 2);
    }
};

VAREMBRA_TEST_MAIN(TestAboutForm)
#include "tst_aboutform.moc"
