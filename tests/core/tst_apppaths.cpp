// Where the program finds and keeps its files, on real folders: a program
// as built (its own folder) and an installed one (bin/ beside
// share/varembra-rss-submitter/), whose user files go to the per-user
// folder, seeded with the shipped site list.

#include "core/appinfo.h"
#include "core/apppaths.h"

#include "util/testmain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Opens with Truncate so the file holds exactly these bytes, and succeeds only when every byte was
// written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A missing or unreadable file reads as an empty array.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// init and cleanup run around every test, so each test gets a fresh root, a fresh current
// directory and fresh overrides.
class TestAppPaths : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_root;
    // Saved by init so cleanup can move back out of the temporary root before deleting it.
    QString m_oldCwd;
    // qgetenv gives a null array when the variable is unset. cleanup uses that to unset it again,
    // rather than leave it set to an empty value.
    QByteArray m_oldConfig;

    QString path(const QString &relative) const { return m_root->filePath(relative); }
    // Has a trailing slash because programDirectory returns its folders in that form, so the two
    // compare directly.
    QString userFolder() const { return path(QStringLiteral("config/") + appinfo::DataFolderName) + u'/'; }

    // prefix/bin with prefix/share/varembra-rss-submitter holding the
    // shipped files; the current directory is an empty folder of its own.
    void makeInstalled()
    {
        QDir().mkpath(path("prefix/bin"));
        QDir().mkpath(path("prefix/share/varembra-rss-submitter"));
        QVERIFY(writeFile(path("prefix/share/varembra-rss-submitter/rsssites.dat"), "7\r\nhttp://shipped.example/add\r\n"));
        QVERIFY(writeFile(path("prefix/share/varembra-rss-submitter/help.htm"), "<html>help</html>"));
        QVERIFY(writeFile(path("prefix/share/varembra-rss-submitter/pingservers.dat"), "3\r\nhttp://ping.example/RPC2\r\n"));
        // The shipped site list is read-only, so firstStartCopiesTheShippedLists shows that the
        // copy still ends up writable by its owner.
        QFile::setPermissions(path("prefix/share/varembra-rss-submitter/rsssites.dat"),
                              QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        // The path under test hangs on this override: share/varembra-rss-submitter beside bin/ is
        // what sharedDirectory reports, as its cleaned path.
        apppaths::setExecutableDirectoryForTesting(path("prefix/bin"));
    }

private slots:
    void init()
    {
        // A new temporary folder for each test keeps one test's files from being seen by the next.
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        m_oldCwd = QDir::currentPath();
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        QDir().mkpath(path("cwd"));
        QDir::setCurrent(path("cwd"));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path("config")));
    }
    void cleanup()
    {
        // Both overrides are cleared, so no test inherits a program folder from the previous one.
        apppaths::setExecutableDirectoryForTesting({});
        apppaths::setProgramDirectory({});
        QDir::setCurrent(m_oldCwd);
        if (m_oldConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_oldConfig);
        // The temporary root is deleted only after the current directory has moved back out of it.
        m_root.reset();
    }

    // The build folder has no share folder beside it, so there is no shared directory and settings
    // stay in the program's own folder.
    void asBuiltTheProgramFolderHoldsTheSettings()
    {
        QDir().mkpath(path("build"));
        apppaths::setExecutableDirectoryForTesting(path("build"));
        QCOMPARE(apppaths::sharedDirectory(), QString());
        QCOMPARE(apppaths::programDirectory(), path("build") + u'/');
        // The site list and the help page are the current directory's.
        QCOMPARE(apppaths::siteListFile(), path("cwd/rsssites.dat"));
        QCOMPARE(apppaths::helpFile(), path("cwd/help.htm"));
        // There is nothing shipped to copy, and no per-user folder gets created as a side effect.
        QVERIFY(!apppaths::copyShippedList(appinfo::SiteListFileName));
        QVERIFY(!QFileInfo::exists(userFolder()));
    }

    void installedUsesThePerUserFolder()
    {
        makeInstalled();
        // Even where bin/ can be written (a start as root), it stays clean.
        QVERIFY(QFileInfo(path("prefix/bin")).isWritable());
        // Even with bin/ writable, a share folder beside it makes the program count as installed.
        QCOMPARE(apppaths::sharedDirectory(), QDir::cleanPath(path("prefix/share/varembra-rss-submitter")));
        QCOMPARE(apppaths::programDirectory(), userFolder());
        QCOMPARE(apppaths::settingsFile(appinfo::SettingsFileName), userFolder() + appinfo::SettingsFileName);
        // By this point the per-user folder exists on disk, so asking for the program directory
        // also makes the folder.
        QVERIFY(QFileInfo(userFolder()).isDir());
    }

    void firstStartCopiesTheShippedLists_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("site list") << QStringLiteral("rsssites.dat");
        QTest::newRow("ping services") << QStringLiteral("pingservers.dat");
    }
    void firstStartCopiesTheShippedLists()
    {
        QFETCH(QString, name);
        makeInstalled();
        // listFile already names the per-user copy before that copy exists.
        QCOMPARE(apppaths::listFile(name), userFolder() + name);
        // The first call copies and returns true. The repeated call below returns false because
        // the file is now there.
        QVERIFY(apppaths::copyShippedList(name));
        QCOMPARE(readFile(userFolder() + name), readFile(path("prefix/share/varembra-rss-submitter/") + name));
        // The copy is the user's to update.
        QVERIFY(QFileInfo(userFolder() + name).permissions() & QFile::WriteOwner);
        // A later start finds it there and copies nothing.
        QVERIFY(!apppaths::copyShippedList(name));
        // A name with no shipped file behind it copies nothing.
        QVERIFY(!apppaths::copyShippedList(QStringLiteral("not-shipped.dat")));
    }

    void anExistingSiteListIsNeverReplaced_data()
    {
        QTest::addColumn<QByteArray>("existing");
        QTest::newRow("updated list") << QByteArray("9\r\nhttp://updated.example/add\r\n");
        // A zero-length file still counts as the user's list and is left as it is.
        QTest::newRow("empty file") << QByteArray();
    }
    void anExistingSiteListIsNeverReplaced()
    {
        QFETCH(QByteArray, existing);
        makeInstalled();
        QDir().mkpath(userFolder());
        QVERIFY(writeFile(userFolder() + "rsssites.dat", existing));
        QVERIFY(!apppaths::copyShippedList(appinfo::SiteListFileName));
        QCOMPARE(readFile(userFolder() + "rsssites.dat"), existing);
    }

    void aLinkInThePerUserFolderIsNotWrittenThrough()
    {
        makeInstalled();
        QDir().mkpath(userFolder());
        // The link's target does not exist. Copying through the link would create elsewhere.dat
        // outside the per-user folder, and the check below shows that it does not.
        QVERIFY(QFile::link(path("elsewhere.dat"), userFolder() + "rsssites.dat"));
        QVERIFY(!apppaths::copyShippedList(appinfo::SiteListFileName));
        QVERIFY(!QFileInfo::exists(path("elsewhere.dat")));
    }

    // A site list and help page in the current directory win over the per-user and shared copies.
    void theCurrentDirectoryComesFirst()
    {
        makeInstalled();
        QVERIFY(writeFile(path("cwd/rsssites.dat"), "1\r\n"));
        QVERIFY(writeFile(path("cwd/help.htm"), "<html>mine</html>"));
        QCOMPARE(apppaths::siteListFile(), path("cwd/rsssites.dat"));
        QCOMPARE(apppaths::helpFile(), path("cwd/help.htm"));
    }

    void helpFallsBackToTheSharedFolder()
    {
        makeInstalled();
        // Without a help page in the current directory, the one in the shared folder is used.
        QCOMPARE(apppaths::helpFile(), QDir::cleanPath(path("prefix/share/varembra-rss-submitter/help.htm")));
        // shippedFile gives an empty string for a name with no file in the shared folder.
        QCOMPARE(apppaths::shippedFile(QStringLiteral("missing.dat")), QString());
    }

    void aTestsProgramDirectoryKeepsTheCurrentDirectoryRule()
    {
        makeInstalled();
        // An explicit program directory puts the site list in the current directory even when the
        // program is installed, and nothing is copied.
        apppaths::setProgramDirectory(path("cwd"));
        QCOMPARE(apppaths::siteListFile(), path("cwd/rsssites.dat"));
        QVERIFY(!apppaths::copyShippedList(appinfo::SiteListFileName));
    }
};

VAREMBRA_TEST_MAIN(TestAppPaths)
#include "tst_apppaths.moc"
