// "Organize favorities...": a tree of the Favorites folder in which the user
// creates folders and renames, moves and deletes entries. Every operation
// stays inside the Favorites folder and never overwrites an existing entry.
#pragma once

#include <QDialog>
#include <QString>

class QFileSystemModel;
class QMenu;
class QPushButton;
class QTreeView;

class OrganizeFavoritesDialog : public QDialog
{
    Q_OBJECT
public:
    explicit OrganizeFavoritesDialog(QString root, QWidget *parent = nullptr);

    QTreeView *view() const { return m_view; }
    QFileSystemModel *model() const { return m_model; }
    const QString &root() const { return m_root; }

    // The selected entry's path, or empty.
    QString currentPath() const;
    bool setCurrentPath(const QString &path);

    // The operations behind the buttons, usable directly. Each reports its
    // own problems through messages() and returns whether it did its work.
    // Creates `name` (or "New Folder", "New Folder (2)", ... when empty) in
    // `parentDir`; returns the new folder's path or empty.
    QString createFolder(const QString &parentDir, const QString &name = {});
    // Renames within the same folder; a shortcut keeps its ".url".
    bool renameEntry(const QString &path, const QString &newName);
    bool moveEntry(const QString &path, const QString &targetDir);
    // Asks first.
    bool deleteEntry(const QString &path);

    // The folders `path` could be moved into (the root included).
    QStringList moveTargets(const QString &path) const;

signals:
    // Something in the Favorites folder changed.
    void favoritesChanged();

private:
    bool isInside(const QString &path) const;
    bool isValidName(const QString &name) const;
    void newFolderClicked();
    void renameClicked();
    void moveClicked();
    void deleteClicked();
    void updateButtons();

    QString m_root;
    QFileSystemModel *m_model = nullptr;
    QTreeView *m_view = nullptr;
    QPushButton *m_newFolder = nullptr;
    QPushButton *m_rename = nullptr;
    QPushButton *m_move = nullptr;
    QPushButton *m_delete = nullptr;
    QMenu *m_moveMenu = nullptr;
};
