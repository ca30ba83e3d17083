/*
 * Checks LinkCommands with an opener function that records each URL instead of opening it. The
 * three fixed commands must give the product page, the maker's site and a mailto URL of the
 * contact address. Help must resolve to help.htm in the current directory, even when another
 * program directory is set and when the path holds blanks and '#'. An opener that throws, or an
 * empty one, must not let anything escape to the caller.
 */
#include "app/about/linkcommands.h"
#include "core/appinfo.h"
#include "core/apppaths.h"

#include "util/testmain.h"

#include <QDir>
#include <QTemporaryDir>

class TestLinkCommands : public QObject
{
    Q_OBJECT

private:
    QList<QUrl> m_opened;
    // Each command's URL lands in m_opened, which init clears so that every test starts from an
    // empty list.
    LinkCommands recording()
    {
        return LinkCommands([this](const QUrl &url) { m_opened.append(url); });
    }

private slots:
    void init() { m_opened.clear(); }

    void commands_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QUrl>("expected");
        QTest::newRow("HomePage") << 0 << QUrl(appinfo::ProductPage);
        QTest::newRow("maker web site") << 1 << QUrl(appinfo::MakerWebSite);
        QTest::newRow("mail") << 2 << QUrl("mailto:" + appinfo::ContactEmail);
    }
    void commands()
    {
        QFETCH(int, command);
        QFETCH(QUrl, expected);
        const LinkCommands links = recording();
        switch (command) {
        case 0: links.openHomePage(); break;
        case 1: links.openMakerWebSite(); break;
        case 2: links.openContactMail(); break;
        }
        QCOMPARE(m_opened, QList<QUrl>{expected});
    }

    void mailAddressIsTheContactAddress()
    {
        recording().openContactMail();
        QCOMPARE(m_opened.value(0).scheme(), QStringLiteral("mailto"));
        QCOMPARE(m_opened.value(0).path(), appinfo::ContactEmail);
    }

    void helpFromCurrentDirectory()
    {
        QTemporaryDir workDir;
        QTemporaryDir programDir;
        QVERIFY(workDir.isValid() && programDir.isValid());
        // The current directory and the program directory are process-wide, so both are put back
        // before any comparison can fail and leave them changed for later tests.
        const QString oldCurrent = QDir::currentPath();
        apppaths::setProgramDirectory(programDir.path());
        QVERIFY(QDir::setCurrent(workDir.path()));

        recording().openHelp();

        QDir::setCurrent(oldCurrent);
        apppaths::setProgramDirectory(QString());
        QCOMPARE(m_opened.size(), 1);
        QVERIFY(m_opened[0].isLocalFile());
        // canonicalPath resolves symlinks that a temporary folder's path may go through, so the
        // expected path matches whatever the command resolved.
        QCOMPARE(m_opened[0].toLocalFile(), QDir(workDir.path()).canonicalPath() + "/help.htm");
    }

    void helpPathWithSpaces()
    {
        QTemporaryDir base;
        const QString dir = base.filePath(QStringLiteral("my help #1"));
        QVERIFY(QDir().mkpath(dir));
        const QString oldCurrent = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir));
        recording().openHelp();
        QDir::setCurrent(oldCurrent);
        // '#' and blanks belong to the path, not to a fragment.
        QCOMPARE(m_opened.value(0).toLocalFile(), QDir(dir).canonicalPath() + "/help.htm");
        QVERIFY(m_opened.value(0).fragment().isEmpty());
    }

    // If the exception thrown by the opener left any command, the test would abort; calls must be
    // 4, one for each command.
    void failureIsNotReported()
    {
        int calls = 0;
        const LinkCommands throwing([&calls](const QUrl &) {
            ++calls;
            throw std::runtime_error("no browser");
        });
        throwing.openHelp();
        throwing.openHomePage();
        throwing.openMakerWebSite();
        throwing.openContactMail();
        QCOMPARE(calls, 4);

        // An empty opener: openHelp must neither crash nor throw.
        const LinkCommands none{LinkCommands::Opener()};
        none.openHelp();
    }
};

VAREMBRA_TEST_MAIN(TestLinkCommands)
#include "tst_linkcommands.moc"
