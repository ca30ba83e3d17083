/*
 * Fills a popup menu from the Favorites folder on disk. The top level is read on each rebuild,
 * while each subfolder becomes a submenu holding a disabled placeholder until it is first opened.
 * The favorites are followed by a separator and the hot entries named in the settings file.
 * Choosing an entry only emits a signal. The add and organize dialogs, one of each at a time,
 * rebuild the whole menu when they finish.
 */
#include "browser/favoritesmenu.h"

#include "core/apppaths.h"
#include "core/messages.h"
#include "browser/addfavoritedialog.h"
#include "browser/organizefavoritesdialog.h"
#include "core/inifile.h"
#include "core/urlshortcut.h"

#include <QCollator>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>

#include <algorithm>
#include <functional>

namespace {

// Menu texts are names, not mnemonics: a "&" in a name stays a "&".
QString menuText(const QString &name)
{
    // For example, "Q&A" becomes "Q&&A", which the menu shows as "Q&A".
    return QString(name).replace(u'&', QStringLiteral("&&"));
}

// Orders names by the key, using the locale's collation and ignoring case.
void sortNames(QStringList &names, const std::function<QString(const QString &)> &key)
{
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(names.begin(), names.end(), [&](const QString &a, const QString &b) {
        const int c = collator.compare(key(a), key(b));
        // Names equal but for case still get one fixed order.
        return c != 0 ? c < 0 : a < b;
    });
}

QFileIconProvider &iconProvider()
{
    // One provider serves all icons and is created on first use.
    static QFileIconProvider provider;
    return provider;
}

// Dynamic property under which each submenu keeps the full path of its folder for the later fill.
const char *const FolderPathProperty = "favoritesFolder";

} // namespace

QString favoritesRoot()
{
    // mkpath leaves an existing folder unchanged, so each call both returns the path and makes
    // sure the folder exists.
    const QString root = apppaths::dataDirectory() + QStringLiteral("/Favorites");
    QDir().mkpath(root);
    return root;
}

namespace favorites {

Listing listFolder(const QString &dir)
{
    Listing listing;
    // An empty path lists nothing rather than the current directory.
    if (dir.isEmpty())
        return listing;
    const QFileInfoList entries =
        QDir(dir).entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        // Dot names are hidden here, and the organize dialog refuses them as new names.
        if (name.startsWith(u'.'))
            continue;
        if (entry.isDir())
            listing.folders.append(name);
        else
            listing.files.append(name);
    }
    sortNames(listing.folders, [](const QString &s) { return s; });
    // Files are compared by display name, so "News.url" sorts as "News".
    sortNames(listing.files, [](const QString &s) { return displayName(s); });
    return listing;
}

QString displayName(const QString &fileName)
{
    // The size check keeps a file named only ".url" as it is; "Docs.URL" gives "Docs", since the
    // suffix's case is ignored.
    if (fileName.size() > 4 && fileName.endsWith(QLatin1String(".url"), Qt::CaseInsensitive))
        return fileName.left(fileName.size() - 4);
    return fileName;
}

QString hotEntryText(const QString &caption, int n)
{
    // The key codes F2 to F12 are consecutive, so n = 2 gives F2 and n = 12 gives F12; the key
    // name follows the escaped caption after a tab.
    const QKeySequence key(Qt::Key_F2 + (n - 2));
    return menuText(caption) + u'\t' + key.toString(QKeySequence::NativeText);
}

} // namespace favorites

FavoritesMenu::FavoritesMenu(QString root, QString settingsIniPath, QWidget *dialogParent, QMenu *menu)
    : QObject(dialogParent)
    , m_root(std::move(root))
    , m_settingsIniPath(std::move(settingsIniPath))
    , m_dialogParent(dialogParent)
    , m_menu(menu ? menu : new QMenu(dialogParent))
{
    m_menu->setObjectName(QStringLiteral("popFavorite"));
    // The two fixed entries come first and survive every rebuild; RebuildFavoritesMenu skips them
    // by pointer.
    m_addAction = m_menu->addAction(QStringLiteral("Add to favorities..."));
    m_organizeAction = m_menu->addAction(QStringLiteral("Organize favorities..."));
    connect(m_addAction, &QAction::triggered, this, &FavoritesMenu::addFavoriteRequested);
    connect(m_organizeAction, &QAction::triggered, this, [this] { organizeFavorites(); });
}

void FavoritesMenu::RebuildFavoritesMenu()
{
    // Loops over a copy of the action list, since actions are removed during the loop.
    const QList<QAction *> actions = m_menu->actions();
    for (QAction *action : actions) {
        if (action == m_addAction || action == m_organizeAction)
            continue;
        m_menu->removeAction(action);
        // Deleted later: a rebuild may be asked for from inside a menu signal.
        if (QMenu *sub = action->menu())
            sub->deleteLater();
        // Only actions owned by the menu are deleted here; a submenu's own action goes with the
        // submenu.
        if (action->parent() == m_menu)
            action->deleteLater();
    }
    // Only the top level is read now; subfolders are filled when opened.
    fillLevel(m_menu, m_root);
    m_menu->addSeparator();
    addHotEntries();
}

void FavoritesMenu::fillLevel(QMenu *menu, const QString &dir)
{
    const favorites::Listing listing = favorites::listFolder(dir);
    // An empty folder leaves the menu as it is, so a submenu keeps its placeholder and is read
    // again the next time it opens.
    if (listing.folders.isEmpty() && listing.files.isEmpty())
        return;

    // An unfilled folder holds one disabled placeholder; it gives way to the
    // real entries.
    if (menu != m_menu) {
        const QList<QAction *> old = menu->actions();
        for (QAction *action : old) {
            menu->removeAction(action);
            action->deleteLater();
        }
    }

    const QDir base(dir);
    for (const QString &name : listing.folders) {
        auto *sub = new QMenu(menuText(name), menu);
        sub->setIcon(iconProvider().icon(QFileIconProvider::Folder));
        sub->setProperty(FolderPathProperty, base.filePath(name));
        // The placeholder gives the submenu an entry, so it shows as openable before it has been
        // read; its disabled state is how fillOnDemand recognizes an unread menu.
        QAction *placeholder = sub->addAction(QString());
        placeholder->setEnabled(false);
        connect(sub, &QMenu::aboutToShow, this, [this, sub] { fillOnDemand(sub); });
        menu->addMenu(sub);
    }
    for (const QString &name : listing.files) {
        const QString path = base.filePath(name);
        auto *action = new QAction(iconProvider().icon(QFileInfo(path)),
                                   menuText(favorites::displayName(name)), menu);
        action->setData(path);
        // The path is captured by value when the menu is built and checked again when the entry is
        // triggered.
        connect(action, &QAction::triggered, this, [this, path] { openFavorite(path); });
        menu->addAction(action);
    }
}

void FavoritesMenu::fillOnDemand(QMenu *folderMenu)
{
    const QList<QAction *> actions = folderMenu->actions();
    // Filled once; an empty folder is searched again at each opening.
    if (!actions.isEmpty() && actions.first()->isEnabled())
        return;
    fillLevel(folderMenu, folderMenu->property(FolderPathProperty).toString());
}

void FavoritesMenu::openFavorite(const QString &path)
{
    // The file may have gone since the menu was built.
    if (!QFileInfo(path).isFile())
        return;
    // An empty result is reported to the user, and nothing is opened.
    const QString url = ResolveInternetShortcut(path);
    if (url.isEmpty()) {
        messages().inform(QStringLiteral("URL is null"));
        return;
    }
    emit openUrlRequested(url);
}

// The F-key is shown in the shortcut column as text only. Registering it as a
// real shortcut would let these entries take F2..F12 from the main window's
// key routing, which deliberately leaves some of those keys unused.
void FavoritesMenu::addHotEntries()
{
    const IniFile settings(m_settingsIniPath);
    for (int n = 2; n <= 12; ++n) {
        // Captions are read from the HotCap section under keys F2 to F12; an empty caption leaves
        // that key out, and the number is kept as the action's data.
        const QString caption = settings.readString(QStringLiteral("HotCap"), QStringLiteral("F%1").arg(n));
        if (caption.isEmpty())
            continue;
        auto *action = new QAction(favorites::hotEntryText(caption, n), m_menu);
        action->setData(n);
        connect(action, &QAction::triggered, this, [this, n] { emit hotUrlRequested(n); });
        m_menu->addAction(action);
    }
}

AddFavoriteDialog *FavoritesMenu::addFavorite(const QString &title, const QString &url)
{
    if (url.isEmpty())
        return nullptr;
    // Only one add dialog at a time: an open one is closed, which deletes it, before the new one
    // opens.
    if (m_addDialog)
        m_addDialog->close();
    auto *dialog = new AddFavoriteDialog(m_root, title, url, m_dialogParent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The menu is rebuilt after the dialog finishes, whichever button closed it.
    connect(dialog, &QDialog::finished, this, [this] { RebuildFavoritesMenu(); });
    m_addDialog = dialog;
    dialog->open();
    return dialog;
}

OrganizeFavoritesDialog *FavoritesMenu::organizeFavorites()
{
    // A dialog that is already open is brought to the front instead of opening a second one; the
    // weak pointer becomes null once the dialog closes and deletes itself.
    if (m_organizeDialog) {
        m_organizeDialog->raise();
        m_organizeDialog->activateWindow();
        return m_organizeDialog;
    }
    auto *dialog = new OrganizeFavoritesDialog(m_root, m_dialogParent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::finished, this, [this] { RebuildFavoritesMenu(); });
    m_organizeDialog = dialog;
    dialog->open();
    return dialog;
}
