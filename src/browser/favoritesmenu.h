// The favorites menu: the user's Favorites folder as a popup menu whose
// subfolders are read only when first opened, followed by the hot URL
// entries of the settings file. The menu itself opens nothing: it reports
// what the user chose through signals, and the main window opens it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class AddFavoriteDialog;
class OrganizeFavoritesDialog;
class QAction;
class QMenu;
class QWidget;

// $XDG_DATA_HOME/varembra-rss-submitter/Favorites, created on first use.
QString favoritesRoot();

namespace favorites {

// What one folder of the Favorites tree shows: its subfolders and its files
// (file names, not display names), each sorted case-insensitively in the
// locale's order. Names beginning with "." are left out.
struct Listing
{
    QStringList folders;
    QStringList files;
};
Listing listFolder(const QString &dir);

// The name a file is shown under: an Internet shortcut without its ".url".
QString displayName(const QString &fileName);

// Menu text of hot entry n (2..12): the caption, then the key's name in the
// shortcut column. No shortcut is registered (see FavoritesMenu).
QString hotEntryText(const QString &caption, int n);

} // namespace favorites

class FavoritesMenu : public QObject
{
    Q_OBJECT
public:
    // `menu` is the (empty) popup to manage; when null one is created as a
    // child of `dialogParent`, which also parents the two dialogs.
    FavoritesMenu(QString root, QString settingsIniPath, QWidget *dialogParent, QMenu *menu = nullptr);

    QMenu *menu() const { return m_menu; }
    QAction *addFavoriteAction() const { return m_addAction; }
    QAction *organizeFavoritesAction() const { return m_organizeAction; }
    const QString &root() const { return m_root; }

    // Rebuilds everything after the two fixed entries from the folder and
    // the [HotCap] keys of the settings file.
    void RebuildFavoritesMenu();

    // Shows the add-favorite dialog for a page (nothing when `url` is empty)
    // and rebuilds the menu when it closes. Returns the dialog, or null.
    AddFavoriteDialog *addFavorite(const QString &title, const QString &url);
    // Shows the organize dialog and rebuilds the menu when it closes.
    OrganizeFavoritesDialog *organizeFavorites();

signals:
    // A favorite was chosen; the receiver opens `url` (OpenUrl).
    void openUrlRequested(const QString &url);
    // Hot entry n (2..12) was chosen; the receiver calls OpenHotUrl(n).
    void hotUrlRequested(int n);
    // "Add to favorities..." was chosen; the receiver calls addFavorite()
    // with the current tab's title and address, or does nothing without one.
    void addFavoriteRequested();

private:
    void fillLevel(QMenu *menu, const QString &dir);
    void fillOnDemand(QMenu *folderMenu);
    void openFavorite(const QString &path);
    void addHotEntries();

    QString m_root;
    QString m_settingsIniPath;
    QWidget *m_dialogParent = nullptr;
    QMenu *m_menu = nullptr;
    QAction *m_addAction = nullptr;
    QAction *m_organizeAction = nullptr;
    QPointer<AddFavoriteDialog> m_addDialog;
    QPointer<OrganizeFavoritesDialog> m_organizeDialog;
};
