// The favorites menu as the main window shows it: the Favorites folder under
// the user's data folder, shortcuts opening in tabs, "Add to favorities..."
// for the current page, and the hot entries of the settings file.
#include "mainwindowfixture.h"

#include "browser/addfavoritedialog.h"
#include "browser/favoritesmenu.h"
#include "browser/organizefavoritesdialog.h"
#include "browser/webprofile.h"

#include "util/httpserver.h"
#include "util/testmain.h"
#include "util/webutil.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QWebEngineProfile>

// init builds a fresh MainWindowFixture and an empty Favorites folder for each test, and cleanup
// destroys them. The server and the off-the-record profile are created once in initTestCase.
class TestMainFavorites : public QObject
{
    Q_OBJECT

    HttpServer m_server;
    std::unique_ptr<MainWindowFixture> m_f;
    // Returned by the modifier source installed in openWindow, so a test can act as though Ctrl is
    // held when an entry is triggered.
    Qt::KeyboardModifiers m_modifiers = Qt::NoModifier;

    QString url(const QString &path) const { return m_server.url(path).toString(); }

    // The folder the menu reads, under the fixture's data path.
    QString favorites() const
    {
        return m_f->dataPath(QStringLiteral("varembra-rss-submitter/Favorites"));
    }

    // Writes a minimal internet-shortcut file holding only the address.
    bool writeShortcut(const QString &relative, const QString &address)
    {
        return writeAt(favorites() + u'/' + relative,
                       "[InternetShortcut]\r\nURL=" + address.toUtf8() + "\r\n");
    }

    // Returns true only when the whole buffer was written. Folders are not created, so a parent
    // such as B must exist first.
    static bool writeAt(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

    TfrmBrwMain *openWindow()
    {
        TfrmBrwMain *window = m_f->createWindow();
        if (window)
            window->tabs()->setModifierSource([this] { return m_modifiers; });
        return window;
    }

    QMenu *popFavorite() const { return m_f->window()->findChild<QMenu *>(QStringLiteral("popFavorite")); }

    // The entries' texts, "-" for a separator.
    QStringList entries(QMenu *menu) const
    {
        QStringList texts;
        for (QAction *a : menu->actions())
            texts.append(a->isSeparator() ? QStringLiteral("-") : a->text());
        return texts;
    }

    QAction *entry(QMenu *menu, const QString &text) const
    {
        // Returns the first action with that exact text, or null when there is none.
        for (QAction *a : menu->actions()) {
            if (a->text() == text)
                return a;
        }
        return nullptr;
    }

    static QString locationOf(TzkWebTabSheet *tab)
    {
        // Empty when there is no tab or no browser, so the comparison simply fails.
        return tab && tab->WebBrowser() ? tab->WebBrowser()->LocationURL() : QString();
    }

    bool currentTabShows(const QString &address)
    {
        // Waits up to 20 seconds until the tab shows the address and has finished loading. Because
        // the wait cannot fail, the result comes back as a bool for the caller's QVERIFY.
        QTRY_VERIFY_WITH_TIMEOUT_NOFAIL(locationOf(m_f->tabs()->currentTab()) == address
                                            && !m_f->tabs()->currentTab()->Busy(),
                                        20000);
        return locationOf(m_f->tabs()->currentTab()) == address;
    }

private slots:
    void initTestCase()
    {
        // An off-the-record profile keeps the tests from writing browsing data to disk.
        webprofile::setProfileForTesting(webprofile::createOffTheRecordProfile(this));
        QVERIFY(m_server.start());
        for (const char *name : {"a", "b", "c", "d"}) {
            const QByteArray n(name);
            // Pages /a to /d are titled "Page A" to "Page D"; the add-to-favorites test relies on
            // that title.
            m_server.setPage("/" + n, "<html><head><title>Page " + n.toUpper() + "</title></head><body>" + n
                                          + "</body></html>");
        }
    }

    void init()
    {
        m_modifiers = Qt::NoModifier;
        m_f = std::make_unique<MainWindowFixture>();
        QVERIFY(m_f->isValid());
        // The fixture's data folder is new for each test, so the Favorites folder is made each
        // time.
        QVERIFY(QDir().mkpath(favorites()));
    }

    void cleanup() { m_f.reset(); }

    void menuShowsTheFavoritesFolderSortedThenTheHotEntries()
    {
        QVERIFY(QDir(favorites()).mkdir(QStringLiteral("B")));
        QVERIFY(QDir(favorites()).mkdir(QStringLiteral("a")));
        QVERIFY(writeShortcut(QStringLiteral("Zeta.url"), url("/a")));
        QVERIFY(writeShortcut(QStringLiteral("alpha.url"), url("/b")));
        QVERIFY(writeShortcut(QStringLiteral("B/inside.url"), url("/c")));
        // Hot captions and hot URLs are matched by key, F4 and F10, after the fixture's quiet
        // settings.
        QVERIFY(m_f->writeFile(appinfo::SettingsFileName,
                               QByteArray(MainWindowFixture::QuietSettings)
                                   + "[HotCap]\r\nF4=Four\r\nF10=Ten\r\n[HotURL]\r\nF4=" + url("/d").toUtf8()
                                   + "\r\nF10=" + url("/c").toUtf8() + "\r\n"));
        TfrmBrwMain *window = openWindow();
        QVERIFY(window);

        auto *button = window->findChild<QToolButton *>(QStringLiteral("btnFavorite"));
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("Favorities"));
        QCOMPARE(button->menu(), popFavorite());

        // Folders come before shortcuts, each group ordered without regard to case, and the .url
        // extension is dropped. Hot entries follow the separator with F4 before F10, so they are
        // not in text order.
        const QStringList expected{QStringLiteral("Add to favorities..."),
                                   QStringLiteral("Organize favorities..."),
                                   QStringLiteral("a"),
                                   QStringLiteral("B"),
                                   QStringLiteral("alpha"),
                                   QStringLiteral("Zeta"),
                                   QStringLiteral("-"),
                                   favorites::hotEntryText(QStringLiteral("Four"), 4),
                                   favorites::hotEntryText(QStringLiteral("Ten"), 10)};
        QCOMPARE(entries(popFavorite()), expected);

        // A subfolder is read when it opens.
        QMenu *b = entry(popFavorite(), QStringLiteral("B"))->menu();
        QVERIFY(b);
        // The submenu is filled only when it is about to show, so the signal is emitted by hand.
        emit b->aboutToShow();
        QCOMPARE(entries(b), QStringList{QStringLiteral("inside")});

        // A shortcut opens in a new tab each time.
        entry(popFavorite(), QStringLiteral("alpha"))->trigger();
        QTRY_COMPARE(m_f->tabs()->tabCount(), 1);
        QVERIFY(currentTabShows(url("/b")));
        entry(b, QStringLiteral("inside"))->trigger();
        QTRY_COMPARE(m_f->tabs()->tabCount(), 2);
        QVERIFY(currentTabShows(url("/c")));

        // With Ctrl, the current tab goes there instead.
        m_modifiers = Qt::ControlModifier;
        entry(popFavorite(), QStringLiteral("Zeta"))->trigger();
        QVERIFY(currentTabShows(url("/a")));
        QCOMPARE(m_f->tabs()->tabCount(), 2);
        m_modifiers = Qt::NoModifier;

        // Hot entries open their hot URLs, F4 and F10 included.
        entry(popFavorite(), favorites::hotEntryText(QStringLiteral("Four"), 4))->trigger();
        QTRY_COMPARE(m_f->tabs()->tabCount(), 3);
        QVERIFY(currentTabShows(url("/d")));
        entry(popFavorite(), favorites::hotEntryText(QStringLiteral("Ten"), 10))->trigger();
        QTRY_COMPARE(m_f->tabs()->tabCount(), 4);
        QVERIFY(currentTabShows(url("/c")));
        // No message of any kind was shown during the whole test.
        QVERIFY(m_f->messages.all.isEmpty());
    }

    void withoutHotCaptionsTheMenuEndsWithTheSeparator()
    {
        QVERIFY(openWindow());
        QCOMPARE(entries(popFavorite()),
                 QStringList({QStringLiteral("Add to favorities..."), QStringLiteral("Organize favorities..."),
                              QStringLiteral("-")}));
    }

    void shortcutWithoutAnAddressSaysSo()
    {
        // A shortcut file with no URL line.
        QVERIFY(writeAt(favorites() + QStringLiteral("/Empty.url"), "[InternetShortcut]\r\nIconIndex=0\r\n"));
        QVERIFY(openWindow());
        QAction *empty = entry(popFavorite(), QStringLiteral("Empty"));
        QVERIFY(empty);
        empty->trigger();
        QCOMPARE(m_f->messages.informed, QStringList{QStringLiteral("URL is null")});
        // A short wait, so that a tab opened later would still be counted.
        QTest::qWait(100);
        QCOMPARE(m_f->tabs()->tabCount(), 0);
        // No browser was created and then left out of a tab.
        QVERIFY(m_f->tabs()->unplacedBrowsers().isEmpty());
    }

    void addToFavoritesStoresTheCurrentPage()
    {
        TfrmBrwMain *window = openWindow();
        QVERIFY(window);
        QAction *add = entry(popFavorite(), QStringLiteral("Add to favorities..."));
        QVERIFY(add);

        // Without a tab: nothing.
        add->trigger();
        QVERIFY(!window->findChild<AddFavoriteDialog *>());

        window->OpenUrl(url("/c"));
        QVERIFY(currentTabShows(url("/c")));
        QTRY_COMPARE(m_f->tabs()->currentTab()->WebBrowser()->LocationName(), QStringLiteral("Page C"));
        add->trigger();
        auto *dialog = window->findChild<AddFavoriteDialog *>();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        QCOMPARE(dialog->url(), url("/c"));
        QCOMPARE(dialog->name(), QStringLiteral("Page C"));
        // cleanPath makes the comparison ignore separators that differ only in form, such as a
        // trailing slash.
        QCOMPARE(QDir::cleanPath(dialog->folder()), QDir::cleanPath(favorites()));
        dialog->accept();
        // The file name comes from the page title.
        const QString written = favorites() + QStringLiteral("/Page C.url");
        QVERIFY(QFile::exists(written));

        // The menu is rebuilt with the new entry, which opens the same address.
        QTRY_VERIFY(entry(popFavorite(), QStringLiteral("Page C")));
        // mid(2) skips the two fixed actions, leaving the one shortcut and the separator.
        QCOMPARE(entries(popFavorite()).mid(2),
                 QStringList({QStringLiteral("Page C"), QStringLiteral("-")}));
        entry(popFavorite(), QStringLiteral("Page C"))->trigger();
        QTRY_COMPARE(m_f->tabs()->tabCount(), 2);
        QVERIFY(currentTabShows(url("/c")));
        QVERIFY(m_f->messages.all.isEmpty());
    }

    // Changes made outside show at the next rebuild, which closing the
    // organize dialog brings.
    void organizeRebuildsTheMenuWhenItCloses()
    {
        TfrmBrwMain *window = openWindow();
        QVERIFY(window);
        QVERIFY(writeShortcut(QStringLiteral("Later.url"), url("/a")));
        // A shortcut written after the menu was built does not appear until the next rebuild.
        QVERIFY(!entry(popFavorite(), QStringLiteral("Later")));
        entry(popFavorite(), QStringLiteral("Organize favorities..."))->trigger();
        auto *dialog = window->findChild<OrganizeFavoritesDialog *>();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        // Even a rejected dialog rebuilds the menu when it closes.
        dialog->reject();
        QTRY_VERIFY(entry(popFavorite(), QStringLiteral("Later")));
        entry(popFavorite(), QStringLiteral("Later"))->trigger();
        QTRY_COMPARE(m_f->tabs()->tabCount(), 1);
        QVERIFY(currentTabShows(url("/a")));
    }

    void favoriteRemovedSinceTheMenuWasBuiltOpensNothing()
    {
        QVERIFY(writeShortcut(QStringLiteral("Gone.url"), url("/a")));
        QVERIFY(openWindow());
        QAction *gone = entry(popFavorite(), QStringLiteral("Gone"));
        QVERIFY(gone);
        // The file is removed after the menu was built, so the action still exists.
        QVERIFY(QFile::remove(favorites() + QStringLiteral("/Gone.url")));
        gone->trigger();
        QTest::qWait(100);
        QCOMPARE(m_f->tabs()->tabCount(), 0);
        // Unlike a shortcut without an address, a missing file opens nothing and shows no message.
        QVERIFY(m_f->messages.all.isEmpty());
    }
};

VAREMBRA_TEST_MAIN(TestMainFavorites)
#include "tst_mainfavorites.moc"
