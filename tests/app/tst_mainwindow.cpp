/*
 * Checks the main window's start-up from a temporary directory that serves both as the current
 * directory and as the program directory. The tests check that it starts with an empty site list
 * and no messages, that the named controls and their captions are present, and that rsssites.dat
 * is read from the current directory. init() writes a settings file before each test, and
 * cleanup() deletes every file, so no test sees another's files.
 */
#include "core/apppaths.h"
#include "app/mainwindow.h"
#include "core/inifile.h"

#include "util/recordingmessages.h"
#include "util/testmain.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

class TestMainWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Restored in cleanup(), so the process does not stay inside a directory whose files have just
    // been deleted.
    QString m_oldCwd;

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_oldCwd = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
        apppaths::setProgramDirectory(m_dir.path());
        // The user's data directory stays untouched, and no home page (the
        // maker's web site) is opened: nothing here may leave the machine.
        QStandardPaths::setTestModeEnabled(true);
        // Written again in each init() because cleanup() deletes every file in the directory.
        IniFile(m_dir.filePath("vuduradeze.ini")).writeInteger("Internet Config", "Option", 0);
    }
    void cleanup()
    {
        QDir::setCurrent(m_oldCwd);
        apppaths::setProgramDirectory({});
        // Only files are removed, so the directory stays available for the next init().
        // QTemporaryDir deletes the directory itself when the test object goes away.
        for (const QString &name : QDir(m_dir.path()).entryList(QDir::Files))
            QFile::remove(m_dir.filePath(name));
    }

    // (Start-up with no settings file at all, which opens the maker's site,
    // is covered with a request-blocking profile in tst_mainsettings.)
    void startsWithoutSiteListOrFeedFile()
    {
        // The recorder outlives the window's scope, so any message shown while closing or
        // destroying the window is caught too.
        RecordingMessages messages;
        {
            TfrmBrwMain window;
            window.LoadStartupSettings();
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QCOMPARE(window.windowTitle(), QString("Varembra RSS Submitter 1.0"));
            auto *sites = window.findChild<QListWidget *>("SiteListBox");
            QVERIFY(sites);
            QCOMPARE(sites->count(), 0);
            QVERIFY(window.findChild<QWidget *>("pc"));
            QVERIFY(window.findChild<QWidget *>("pcFavorite"));
            window.close();
        }
        QVERIFY(messages.all.isEmpty());
    }

    void layoutHasTheNamedControls()
    {
        TfrmBrwMain window;
        window.LoadStartupSettings();
        QStringList buttons;
        // Buttons without text are skipped, so only the labelled ones are compared, in the order
        // findChildren returns them.
        for (auto *b : window.findChild<QWidget *>("tbMainMenu")->findChildren<QToolButton *>()) {
            if (!b->text().isEmpty())
                buttons << b->text();
        }
        QCOMPARE(buttons, QStringList({"File", "RSS", "Submission", "Favorities", "Help"}));
        auto *side = window.findChild<QTabWidget *>("pcFavorite");
        QCOMPARE(side->tabText(0), QString("Sites list"));
        QCOMPARE(side->tabText(1), QString("RSS"));
        auto *soft = window.findChild<QListWidget *>("SoftListBox");
        QCOMPARE(soft->count(), 3);
        QCOMPARE(soft->item(1)->text(), QString("RSS URL"));
        for (const char *name : {"Edit1", "Edit2", "Button1", "cmbURL", "tbAddress", "tbButtons", "spl", "ListBox1"})
            QVERIFY2(window.findChild<QWidget *>(name), name);
        // ListBox1 exists but is hidden. isVisibleTo() judges this relative to the window, which
        // is never shown here.
        QVERIFY(!window.findChild<QWidget *>("ListBox1")->isVisibleTo(&window));
    }

    void loadsTheSiteListFromTheCurrentDirectory()
    {
        QFile file(m_dir.filePath("rsssites.dat"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The header says 3, and the entries are a padded line with " (pop)", a blank line and a
        // plain URL. The count of 3 shows the blank line is kept as an entry. The list displays
        // the address trimmed and without the suffix, while sites() keeps the raw text. The window
        // reads the file without LoadStartupSettings().
        file.write("3\r\n  http://a.example/ (pop)\r\n\r\nhttp://b.example/\r\n");
        file.close();
        TfrmBrwMain window;
        auto *sites = window.findChild<QListWidget *>("SiteListBox");
        QCOMPARE(sites->count(), 3);
        QCOMPARE(sites->item(0)->text(), QString("http://a.example/"));
        QCOMPARE(sites->item(1)->text(), QString());
        QCOMPARE(window.sites().at(0).address, QString("  http://a.example/ (pop)"));
    }
};

VAREMBRA_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
