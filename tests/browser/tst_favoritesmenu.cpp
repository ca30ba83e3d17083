/*
 * Exercises the favorites menu, which is built from a folder tree of internet-shortcut files,
 * together with the add and organize dialogs that write into that tree. Each test makes a Fixture:
 * a temporary directory holding the favorites root and an ini file of hot-key captions, plus a
 * FavoritesMenu over both, parented to a bare window. After files are written,
 * RebuildFavoritesMenu must run before the menu shows them, and submenus fill only when their
 * aboutToShow fires. Questions and notices go to RecordingMessages, whose queued answers decide
 * yes/no prompts and whose recorded lists the tests inspect.
 */
#include "browser/addfavoritedialog.h"
#include "browser/favoritesmenu.h"
#include "browser/organizefavoritesdialog.h"

#include "core/inifile.h"
#include "core/urlshortcut.h"
#include "util/recordingmessages.h"
#include "util/testmain.h"

#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QPushButton>
#include <QStandardPaths>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// The visible texts of a menu; separators as "-".
QStringList texts(const QMenu *menu)
{
    QStringList out;
    for (const QAction *action : menu->actions())
        out.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return out;
}

// Compares the raw action text, so a name containing & must be given with the & doubled, the way
// the menu stores it. Returns null when nothing matches.
QAction *entry(const QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Null both when there is no such entry and when the entry is a shortcut without a submenu.
QMenu *folderMenu(const QMenu *menu, const QString &text)
{
    QAction *action = entry(menu, text);
    return action ? action->menu() : nullptr;
}

// Opening a submenu is what fills it.
void open(QMenu *menu)
{
    // Emitting the signal by hand runs the fill slot without popping the menu up, so no event loop
    // or visible window is needed.
    emit menu->aboutToShow();
}

// Members initialise in declaration order: dir comes first so root and ini can use its path, and
// favorites comes last so it receives the finished root, ini and window. The constructor body then
// creates root on disk.
struct Fixture
{
    QTemporaryDir dir;
    QWidget window;
    RecordingMessages messages;
    QString root = dir.filePath(QStringLiteral("Favorites"));
    QString ini = dir.filePath(QStringLiteral("vuduradeze.ini"));
    FavoritesMenu favorites{root, ini, &window};

    Fixture() { QDir().mkpath(root); }

    // relative may contain subfolders, as in "news/paper.url".
    QString path(const QString &relative) const { return root + u'/' + relative; }
    void mkdir(const QString &relative) const { QDir().mkpath(path(relative)); }
    void shortcut(const QString &relative, const QString &url) const
    {
        WriteInternetShortcut(path(relative), url);
    }
    void hotCaption(int n, const QString &caption) const
    {
        // Writes key F<n> in the HotCap section; n = 4 with "Four" stores F4=Four, which the menu
        // shows as "Four\tF4".
        IniFile(ini).writeString(QStringLiteral("HotCap"), QStringLiteral("F%1").arg(n), caption);
    }
    QMenu *menu() const { return favorites.menu(); }
};

// Texts of the two fixed entries that head the menu, spelled exactly as the menu shows them.
const QString Add = QStringLiteral("Add to favorities...");
const QString Organize = QStringLiteral("Organize favorities...");

} // namespace

class TestFavoritesMenu : public QObject
{
    Q_OBJECT
private slots:
    void rootIsUnderDataDirectory()
    {
        // Test mode redirects QStandardPaths away from the user's real locations, so
        // favoritesRoot() creates its folder in a test location.
        QStandardPaths::setTestModeEnabled(true);
        const QString root = favoritesRoot();
        QVERIFY(root.endsWith(QStringLiteral("/varembra-rss-submitter/Favorites")));
        QVERIFY(QFileInfo(root).isDir());
    }

    void foldersThenFilesSorted()
    {
        Fixture f;
        f.mkdir(QStringLiteral("B"));
        f.mkdir(QStringLiteral("a"));
        f.mkdir(QStringLiteral(".cache"));
        f.shortcut(QStringLiteral("Zeta.url"), QStringLiteral("http://127.0.0.1:1/zeta"));
        f.shortcut(QStringLiteral("alpha.url"), QStringLiteral("http://127.0.0.1:1/alpha"));
        f.shortcut(QStringLiteral(".hidden.url"), QStringLiteral("http://127.0.0.1:1/hidden"));
        f.shortcut(QStringLiteral("R&D.url"), QStringLiteral("http://127.0.0.1:1/rd"));
        f.hotCaption(4, QStringLiteral("Four"));

        f.favorites.RebuildFavoritesMenu();
        QCOMPARE(f.menu()->objectName(), QStringLiteral("popFavorite"));
        // The expected order is folders, then shortcuts, each sorted without regard to case ("a"
        // before "B", "alpha" before "R&D" before "Zeta"). Dot-prefixed entries are left out,
        // ".url" is dropped, and & is doubled so it shows literally. A separator and the hot
        // entries come last.
        QCOMPARE(texts(f.menu()), (QStringList{Add, Organize, "a", "B", "alpha", "R&&D", "Zeta", "-",
                                               QStringLiteral("Four\tF4")}));
        QVERIFY(folderMenu(f.menu(), "a"));
        QVERIFY(folderMenu(f.menu(), "B"));
        QVERIFY(!entry(f.menu(), "alpha")->menu());
        QVERIFY(!entry(f.menu(), "alpha")->icon().isNull());
        QVERIFY(!entry(f.menu(), "a")->icon().isNull());

        // A rebuild replaces everything after the fixed entries.
        QFile::remove(f.path(QStringLiteral("Zeta.url")));
        f.mkdir(QStringLiteral("c"));
        f.favorites.RebuildFavoritesMenu();
        QCOMPARE(texts(f.menu()), (QStringList{Add, Organize, "a", "B", "c", "alpha", "R&&D", "-",
                                               QStringLiteral("Four\tF4")}));
        // The two fixed actions are the same objects before and after a rebuild.
        QCOMPARE(f.menu()->actions().at(0), f.favorites.addFavoriteAction());
        QCOMPARE(f.menu()->actions().at(1), f.favorites.organizeFavoritesAction());
    }

    void subfoldersFillWhenOpened()
    {
        Fixture f;
        f.mkdir(QStringLiteral("empty"));
        f.mkdir(QStringLiteral("news/deeper"));
        f.shortcut(QStringLiteral("news/paper.url"), QStringLiteral("http://127.0.0.1:1/paper"));
        f.favorites.RebuildFavoritesMenu();

        QMenu *empty = folderMenu(f.menu(), "empty");
        QMenu *news = folderMenu(f.menu(), "news");
        QVERIFY(empty && news);
        // Unopened folders hold one blank, disabled placeholder.
        QCOMPARE(texts(news), QStringList{QString()});
        QVERIFY(!news->actions().first()->isEnabled());

        // An empty folder keeps its disabled placeholder after being opened.
        open(empty);
        QCOMPARE(texts(empty), QStringList{QString()});
        QVERIFY(!empty->actions().first()->isEnabled());

        open(news);
        // Once filled, folders still come before shortcuts, and the ".url" suffix is dropped.
        QCOMPARE(texts(news), (QStringList{"deeper", "paper"}));
        QVERIFY(news->actions().first()->isEnabled());
        QCOMPARE(texts(folderMenu(news, "deeper")), QStringList{QString()});

        // An opened folder keeps its entries until the next rebuild ...
        f.shortcut(QStringLiteral("news/later.url"), QStringLiteral("http://127.0.0.1:1/later"));
        open(news);
        QCOMPARE(texts(news), (QStringList{"deeper", "paper"}));
        // ... while an empty one is searched again at each opening.
        f.shortcut(QStringLiteral("empty/first.url"), QStringLiteral("http://127.0.0.1:1/first"));
        open(empty);
        QCOMPARE(texts(empty), QStringList{"first"});
    }

    void clickOpensStoredUrl()
    {
        Fixture f;
        f.mkdir(QStringLiteral("news"));
        f.shortcut(QStringLiteral("news/paper.url"), QStringLiteral("http://127.0.0.1:1/paper?a=1&b=2"));
        f.favorites.RebuildFavoritesMenu();
        QMenu *news = folderMenu(f.menu(), "news");
        open(news);
        QSignalSpy spy(&f.favorites, &FavoritesMenu::openUrlRequested);
        entry(news, "paper")->trigger();
        QCOMPARE(spy.size(), 1);
        // The query with & arrives unchanged, and no message was recorded.
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("http://127.0.0.1:1/paper?a=1&b=2"));
        QVERIFY(f.messages.all.isEmpty());
    }

    void shortcutWithoutUrl_data()
    {
        // Three malformed files: a shortcut with no URL key, one with an empty URL, and a file
        // that is not a shortcut. All three must give the same outcome.
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("no URL key") << QByteArray("[InternetShortcut]\r\nIconIndex=0\r\n");
        QTest::newRow("empty URL") << QByteArray("[InternetShortcut]\r\nURL=\r\n");
        QTest::newRow("not a shortcut") << QByteArray("just some text\n");
    }
    void shortcutWithoutUrl()
    {
        QFETCH(QByteArray, content);
        Fixture f;
        QFile file(f.path(QStringLiteral("broken.url")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        f.favorites.RebuildFavoritesMenu();
        QSignalSpy spy(&f.favorites, &FavoritesMenu::openUrlRequested);
        // The entry is still listed, named after the file. Triggering it reads the file at that
        // moment, finds no URL, reports "URL is null" and emits nothing.
        entry(f.menu(), "broken")->trigger();
        QCOMPARE(spy.size(), 0);
        QCOMPARE(f.messages.all, QStringList{"URL is null"});
    }

    void vanishedFileDoesNothing()
    {
        Fixture f;
        f.shortcut(QStringLiteral("gone.url"), QStringLiteral("http://127.0.0.1:1/gone"));
        f.favorites.RebuildFavoritesMenu();
        // The file is removed after the rebuild, so the menu still holds its entry.
        QVERIFY(QFile::remove(f.path(QStringLiteral("gone.url"))));
        QSignalSpy spy(&f.favorites, &FavoritesMenu::openUrlRequested);
        entry(f.menu(), "gone")->trigger();
        QCOMPARE(spy.size(), 0);
        // Unlike a file without a URL, a missing file is passed over with no message.
        QVERIFY(f.messages.all.isEmpty());
    }

    void hotEntries_data()
    {
        // Each row lists the F-key numbers that get a caption; key 7 is also written with an empty
        // caption in every row.
        QTest::addColumn<QList<int>>("captioned");
        QTest::newRow("none") << QList<int>{};
        QTest::newRow("F4 F5 F10") << QList<int>{4, 5, 10};
        QTest::newRow("first and last") << QList<int>{2, 12};
    }
    void hotEntries()
    {
        QFETCH(QList<int>, captioned);
        Fixture f;
        f.shortcut(QStringLiteral("site.url"), QStringLiteral("http://127.0.0.1:1/"));
        for (int n : captioned)
            f.hotCaption(n, QStringLiteral("Hot %1").arg(n));
        f.hotCaption(7, QString()); // present but empty: no entry
        f.favorites.RebuildFavoritesMenu();

        const QList<QAction *> actions = f.menu()->actions();
        const qsizetype separator = texts(f.menu()).lastIndexOf(QStringLiteral("-"));
        // With only site.url, the menu is Add, Organize, "site", separator, so the separator sits
        // at index 3.
        QCOMPARE(separator, 3);
        // One hot entry per non-empty caption follows the separator, in the order the keys are
        // listed.
        QCOMPARE(actions.size(), separator + 1 + captioned.size());
        QSignalSpy spy(&f.favorites, &FavoritesMenu::hotUrlRequested);
        for (qsizetype i = 0; i < captioned.size(); ++i) {
            const int n = captioned[i];
            QAction *hot = actions[separator + 1 + i];
            // For n = 4 the text is "Hot 4\tF4".
            QCOMPARE(hot->text(), QStringLiteral("Hot %1\tF%1").arg(n));
            // Only shown: the key stays with the main window's key routing.
            QVERIFY(hot->shortcut().isEmpty());
            hot->trigger();
            QCOMPARE(spy.size(), int(i + 1));
            // The signal carries the key number, not a URL.
            QCOMPARE(spy.last().at(0).toInt(), n);
        }
    }

    void addEntryAsksTheWindow()
    {
        Fixture f;
        QSignalSpy spy(&f.favorites, &FavoritesMenu::addFavoriteRequested);
        f.favorites.addFavoriteAction()->trigger();
        QCOMPARE(spy.size(), 1);
        // With an empty URL no dialog is opened, and the returned pointer is null.
        QVERIFY(!f.favorites.addFavorite(QStringLiteral("Title"), QString()));
    }

    void nameFromTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "News of the day" << "http://a.example/" << "News of the day";
        QTest::newRow("forbidden") << "A/B\\C: *?\"<>|" << "" << "A_B_C_ ______";
        QTest::newRow("control") << "Line\nbreak\ttab" << "" << "Line_break_tab";
        QTest::newRow("leading dots") << "..hidden" << "" << "hidden";
        QTest::newRow("trailing blanks") << "  Name. " << "" << "Name";
        // An empty title falls back to the URL's host; if there is no host either, the name is
        // "Untitled", as the next row shows.
        QTest::newRow("empty uses host") << "" << "http://feeds.example/x" << "feeds.example";
        QTest::newRow("nothing at all") << "   " << "" << "Untitled";
        // Names are cut to 100 characters, so 300 'é' become 100.
        QTest::newRow("long") << QString(300, u'é') << "" << QString(100, u'é');
    }
    void nameFromTitle()
    {
        QFETCH(QString, title);
        QFETCH(QString, url);
        QFETCH(QString, expected);
        QCOMPARE(favoriteNameFromTitle(title, url), expected);
    }

    void addFavoriteWritesShortcutShownInMenu()
    {
        Fixture f;
        f.mkdir(QStringLiteral("news"));
        f.favorites.RebuildFavoritesMenu();
        const QString url = QStringLiteral("http://127.0.0.1:1/feed?x=1&y=2");
        // QPointer becomes null if the dialog is deleted, which is why later checks allow for
        // either a null or a hidden dialog.
        QPointer<AddFavoriteDialog> dialog = f.favorites.addFavorite(QStringLiteral("Daily: News"), url);
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        // The ':' in the title became '_', following favoriteNameFromTitle.
        QCOMPARE(dialog->name(), QStringLiteral("Daily_ News"));
        // The folder choices are the cleaned root first, then its subfolders.
        QCOMPARE(dialog->folders(), (QStringList{QDir::cleanPath(f.root), f.path(QStringLiteral("news"))}));
        QVERIFY(dialog->setFolder(f.path(QStringLiteral("news"))));
        dialog->accept();
        QVERIFY(!dialog || !dialog->isVisible());

        const QString written = f.path(QStringLiteral("news/Daily_ News.url"));
        // The file name is the dialog's name plus ".url", inside the chosen folder.
        QCOMPARE(ResolveInternetShortcut(written), url);
        // The menu was rebuilt and the new entry opens the same address.
        QMenu *news = folderMenu(f.menu(), "news");
        QVERIFY(news);
        open(news);
        QSignalSpy spy(&f.favorites, &FavoritesMenu::openUrlRequested);
        entry(news, "Daily_ News")->trigger();
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), url);
    }

    void addFavoriteAsksBeforeOverwriting()
    {
        Fixture f;
        const QString path = f.path(QStringLiteral("Same.url"));
        f.shortcut(QStringLiteral("Same.url"), QStringLiteral("http://127.0.0.1:1/old"));
        QPointer<AddFavoriteDialog> dialog =
            f.favorites.addFavorite(QStringLiteral("Same"), QStringLiteral("http://127.0.0.1:1/new"));
        QVERIFY(dialog);

        // Answers are used one per question. Declining the overwrite keeps the dialog open and the
        // old file untouched.
        f.messages.answers = {false};
        dialog->accept();
        QCOMPARE(f.messages.questions.size(), 1);
        QVERIFY(f.messages.questions.first().contains(QStringLiteral("Same.url")));
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(ResolveInternetShortcut(path), QStringLiteral("http://127.0.0.1:1/old"));

        // Another name needs no question.
        dialog->setName(QStringLiteral("Other"));
        dialog->accept();
        // A name that is not taken is saved without asking, so the question count stays at 1.
        QCOMPARE(f.messages.questions.size(), 1);
        QCOMPARE(ResolveInternetShortcut(f.path(QStringLiteral("Other.url"))), QStringLiteral("http://127.0.0.1:1/new"));

        dialog = f.favorites.addFavorite(QStringLiteral("Same"), QStringLiteral("http://127.0.0.1:1/new"));
        // A fresh dialog for the taken name; this time the answer is yes, so the file is
        // overwritten.
        f.messages.answers = {true};
        dialog->accept();
        QCOMPARE(f.messages.questions.size(), 2);
        QCOMPARE(ResolveInternetShortcut(path), QStringLiteral("http://127.0.0.1:1/new"));
    }

    void addFavoriteRefusesEmptyName()
    {
        Fixture f;
        QPointer<AddFavoriteDialog> dialog =
            f.favorites.addFavorite(QStringLiteral("T"), QStringLiteral("http://127.0.0.1:1/"));
        // Once blanks and dots are stripped, nothing is left, so the name is refused with one
        // notice.
        dialog->setName(QStringLiteral(" .. "));
        dialog->accept();
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(f.messages.informed.size(), 1);
        // Hidden is included so that even a dot-named file left behind would be counted.
        QCOMPARE(QDir(f.root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 0);
        dialog->reject();
    }

    void organizeOperations()
    {
        Fixture f;
        f.shortcut(QStringLiteral("old.url"), QStringLiteral("http://127.0.0.1:1/old"));
        f.shortcut(QStringLiteral("taken.url"), QStringLiteral("http://127.0.0.1:1/taken"));
        f.mkdir(QStringLiteral("box/inner"));
        f.favorites.RebuildFavoritesMenu();
        QPointer<OrganizeFavoritesDialog> dialog = f.favorites.organizeFavorites();
        QVERIFY(dialog && dialog->isVisible());

        // New folders get names of their own.
        QCOMPARE(dialog->createFolder(f.root), f.path(QStringLiteral("New Folder")));
        QCOMPARE(dialog->createFolder(f.root), f.path(QStringLiteral("New Folder (2)")));
        QVERIFY(dialog->createFolder(f.root, QStringLiteral("box")).isEmpty()); // exists
        QVERIFY(dialog->createFolder(QDir::tempPath(), QStringLiteral("x")).isEmpty()); // outside

        // Renaming keeps the shortcut's extension and never overwrites.
        QVERIFY(dialog->renameEntry(f.path(QStringLiteral("old.url")), QStringLiteral("renamed")));
        QCOMPARE(ResolveInternetShortcut(f.path(QStringLiteral("renamed.url"))), QStringLiteral("http://127.0.0.1:1/old"));
        f.messages.clear();
        // The rename target taken.url already exists, so the rename is refused with one notice and
        // the existing file keeps its URL.
        QVERIFY(!dialog->renameEntry(f.path(QStringLiteral("renamed.url")), QStringLiteral("taken")));
        QCOMPARE(f.messages.informed.size(), 1);
        QCOMPARE(ResolveInternetShortcut(f.path(QStringLiteral("taken.url"))), QStringLiteral("http://127.0.0.1:1/taken"));
        // Names starting with a dot or containing a slash are refused, and the source file stays
        // where it was.
        QVERIFY(!dialog->renameEntry(f.path(QStringLiteral("renamed.url")), QStringLiteral(".hidden")));
        QVERIFY(!dialog->renameEntry(f.path(QStringLiteral("renamed.url")), QStringLiteral("a/b")));
        QVERIFY(QFile::exists(f.path(QStringLiteral("renamed.url"))));

        // In-place editing in the tree goes through the same rename.
        const QModelIndex index = dialog->model()->index(f.path(QStringLiteral("New Folder (2)")));
        QVERIFY(index.isValid());
        // The dialog's model renames on setData with the edit role, so an in-tree edit renames the
        // folder on disk.
        QVERIFY(dialog->model()->setData(index, QStringLiteral("Edited"), Qt::EditRole));
        QVERIFY(QFileInfo(f.path(QStringLiteral("Edited"))).isDir());

        // Moving.
        QVERIFY(dialog->moveEntry(f.path(QStringLiteral("renamed.url")), f.path(QStringLiteral("box"))));
        QVERIFY(QFile::exists(f.path(QStringLiteral("box/renamed.url"))));
        // A folder cannot be moved into its own subfolder.
        QVERIFY(!dialog->moveEntry(f.path(QStringLiteral("box")), f.path(QStringLiteral("box/inner"))));
        QVERIFY(QFileInfo(f.path(QStringLiteral("box/inner"))).isDir());
        f.shortcut(QStringLiteral("Edited/renamed.url"), QStringLiteral("http://127.0.0.1:1/other"));
        // box already holds renamed.url, so the move is refused without a question and the first
        // file keeps its URL.
        QVERIFY(!dialog->moveEntry(f.path(QStringLiteral("Edited/renamed.url")), f.path(QStringLiteral("box"))));
        QCOMPARE(ResolveInternetShortcut(f.path(QStringLiteral("box/renamed.url"))), QStringLiteral("http://127.0.0.1:1/old"));
        // A folder's own descendants are not offered as places to move it.
        QVERIFY(!dialog->moveTargets(f.path(QStringLiteral("box"))).contains(f.path(QStringLiteral("box/inner"))));

        // Closing the dialog rebuilds the menu.
        dialog->accept();
        // renamed.url now lives in box, so only taken.url is left at the root. The folders sort
        // without regard to case: box, Edited, New Folder.
        QCOMPARE(texts(f.menu()), (QStringList{Add, Organize, "box", "Edited", "New Folder", "taken", "-"}));
    }

    void organizeDeleteAsks_data()
    {
        // A plain file, and a folder that still has contents, which must be deleted with them.
        QTest::addColumn<QString>("target");
        QTest::newRow("file") << "doomed.url";
        QTest::newRow("folder with contents") << "box";
    }
    void organizeDeleteAsks()
    {
        QFETCH(QString, target);
        Fixture f;
        f.shortcut(QStringLiteral("doomed.url"), QStringLiteral("http://127.0.0.1:1/"));
        f.mkdir(QStringLiteral("box"));
        f.shortcut(QStringLiteral("box/inside.url"), QStringLiteral("http://127.0.0.1:1/in"));
        // The dialog is built directly and shown so that its delete button can be clicked.
        OrganizeFavoritesDialog dialog(f.root, &f.window);
        dialog.show();
        const QString path = f.path(target);
        // Selecting the entry is what enables the delete button.
        QVERIFY(dialog.setCurrentPath(path));
        QCOMPARE(dialog.currentPath(), path);
        auto *deleteButton = dialog.findChild<QPushButton *>(QStringLiteral("deleteButton"));
        QVERIFY(deleteButton && deleteButton->isEnabled());

        f.messages.answers = {false};
        QTest::mouseClick(deleteButton, Qt::LeftButton);
        QCOMPARE(f.messages.questions.size(), 1);
        QVERIFY(f.messages.questions.first().contains(target));
        QVERIFY(QFileInfo::exists(path));

        f.messages.answers = {true};
        QTest::mouseClick(deleteButton, Qt::LeftButton);
        QCOMPARE(f.messages.questions.size(), 2);
        QVERIFY(!QFileInfo::exists(path));
        // The entry that was not targeted must survive the delete.
        QVERIFY(QFile::exists(f.path(target == "box" ? "doomed.url" : "box/inside.url")));
    }

    void organizeStaysInsideRoot()
    {
        Fixture f;
        QTemporaryDir outside;
        const QString stranger = outside.filePath(QStringLiteral("keep.txt"));
        QFile file(stranger);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        OrganizeFavoritesDialog dialog(f.root, &f.window);
        // Paths outside the root, and the root itself, are refused without a question, and the
        // outside file is left in place.
        QVERIFY(!dialog.deleteEntry(stranger));
        QVERIFY(!dialog.deleteEntry(f.root));
        QVERIFY(!dialog.moveEntry(stranger, f.root));
        QVERIFY(!dialog.renameEntry(stranger, QStringLiteral("x")));
        QVERIFY(f.messages.questions.isEmpty());
        QVERIFY(QFile::exists(stranger));
    }
};

VAREMBRA_TEST_MAIN(TestFavoritesMenu)
#include "tst_favoritesmenu.moc"
