/*
 * Shows the Favorites folder as an editable tree and changes it on disk. A file system model
 * rooted at the folder feeds a single-column tree, and the buttons create, rename, move and delete
 * entries through the dialog's own methods. In-place editing in the tree reaches renameEntry
 * through the model's setData, so both ways of renaming share the same checks. Each change method
 * first checks that its paths resolve inside the root, refuses to rename or delete the root,
 * reports problems through messages(), and emits favoritesChanged after each change on disk.
 */
#include "browser/organizefavoritesdialog.h"

#include "core/messages.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <functional>

namespace {

// In-place renaming in the tree goes through the dialog's own rename, so
// that its checks and messages apply (the stock model shows its own boxes).
class FavoritesModel : public QFileSystemModel
{
public:
    FavoritesModel(std::function<bool(const QString &, const QString &)> rename, QObject *parent)
        : QFileSystemModel(parent), m_rename(std::move(rename))
    {
    }
    // Handles only the name column in the edit role. An unchanged name counts as done without
    // touching the disk; otherwise the rename's result decides whether the edit is kept.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (!index.isValid() || index.column() != 0 || role != Qt::EditRole)
            return false;
        const QString newName = value.toString();
        if (newName == index.data(Qt::DisplayRole).toString())
            return true;
        return m_rename(filePath(index), newName);
    }

private:
    std::function<bool(const QString &, const QString &)> m_rename;
};

// Case-insensitive, so "News.URL" also counts as a shortcut.
bool hasUrlSuffix(const QString &name)
{
    return name.endsWith(QLatin1String(".url"), Qt::CaseInsensitive);
}

} // namespace

OrganizeFavoritesDialog::OrganizeFavoritesDialog(QString root, QWidget *parent)
    : QDialog(parent)
    , m_root(QDir::cleanPath(std::move(root)))
{
    setObjectName(QStringLiteral("OrganizeFavoritesDialog"));
    setWindowTitle(QStringLiteral("Organize Favorites"));
    resize(480, 360);

    m_model = new FavoritesModel(
        [this](const QString &path, const QString &name) { return renameEntry(path, name); }, this);
    // Writable so the view can start editing names; the edits are routed to renameEntry.
    m_model->setReadOnly(false);
    m_model->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
    m_model->setRootPath(m_root);

    m_view = new QTreeView(this);
    m_view->setObjectName(QStringLiteral("favoritesTree"));
    m_view->setAccessibleName(QStringLiteral("Favorites"));
    m_view->setModel(m_model);
    // The tree starts at the Favorites folder itself, so its contents are the top-level items and
    // the root never appears as an item.
    m_view->setRootIndex(m_model->index(m_root));
    // The edit key or a click on the selected item starts renaming. Drag and drop is off, so
    // entries move only through moveEntry and its checks.
    m_view->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setDragDropMode(QAbstractItemView::NoDragDrop);
    for (int column = 1; column < m_model->columnCount(); ++column)
        m_view->hideColumn(column);
    m_view->header()->hide();

    m_newFolder = new QPushButton(QStringLiteral("Create Folder"), this);
    m_newFolder->setObjectName(QStringLiteral("newFolderButton"));
    m_rename = new QPushButton(QStringLiteral("Rename"), this);
    m_rename->setObjectName(QStringLiteral("renameButton"));
    m_move = new QPushButton(QStringLiteral("Move to Folder..."), this);
    m_move->setObjectName(QStringLiteral("moveButton"));
    m_delete = new QPushButton(QStringLiteral("Delete"), this);
    m_delete->setObjectName(QStringLiteral("deleteButton"));
    m_moveMenu = new QMenu(this);
    m_moveMenu->setObjectName(QStringLiteral("moveMenu"));

    connect(m_newFolder, &QPushButton::clicked, this, &OrganizeFavoritesDialog::newFolderClicked);
    connect(m_rename, &QPushButton::clicked, this, &OrganizeFavoritesDialog::renameClicked);
    connect(m_move, &QPushButton::clicked, this, &OrganizeFavoritesDialog::moveClicked);
    connect(m_delete, &QPushButton::clicked, this, &OrganizeFavoritesDialog::deleteClicked);
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &OrganizeFavoritesDialog::updateButtons);

    auto *close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close has the box's reject role; it is mapped to accept here, so the dialog finishes as
    // accepted.
    connect(close, &QDialogButtonBox::rejected, this, &OrganizeFavoritesDialog::accept);

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(m_newFolder);
    buttons->addWidget(m_rename);
    buttons->addWidget(m_move);
    buttons->addWidget(m_delete);
    buttons->addStretch();
    buttons->addWidget(close);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_view, 1);
    layout->addLayout(buttons);
    // Called once here so the three buttons that need a selection start out disabled.
    updateButtons();
}

QString OrganizeFavoritesDialog::currentPath() const
{
    const QModelIndex index = m_view->currentIndex();
    // Empty when nothing is selected; the button handlers return early in that case.
    return index.isValid() ? m_model->filePath(index) : QString();
}

bool OrganizeFavoritesDialog::setCurrentPath(const QString &path)
{
    // Refuses paths outside the root; an index exists only once the model already knows the path.
    if (!isInside(path))
        return false;
    const QModelIndex index = m_model->index(path);
    if (!index.isValid())
        return false;
    m_view->setCurrentIndex(index);
    return true;
}

bool OrganizeFavoritesDialog::isInside(const QString &path) const
{
    // Canonical paths resolve symbolic links and "..", and they are empty for paths that do not
    // exist, which makes the answer false. With root /d/Fav, /d/Fav/a is inside but /d/Fav2 is
    // not, because the prefix must end in a slash.
    const QString canonicalRoot = QFileInfo(m_root).canonicalFilePath();
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonicalRoot.isEmpty() || canonical.isEmpty())
        return false;
    return canonical == canonicalRoot || canonical.startsWith(canonicalRoot + u'/');
}

bool OrganizeFavoritesDialog::isValidName(const QString &name) const
{
    // Leading dots are refused because the menu hides such names; a name with a slash or NUL could
    // not name a single entry.
    if (name.trimmed().isEmpty() || name.contains(u'/') || name.contains(QChar(0)) || name.startsWith(u'.')) {
        messages().inform(QStringLiteral("\"%1\" cannot be used as a name.").arg(name));
        return false;
    }
    return true;
}

QString OrganizeFavoritesDialog::createFolder(const QString &parentDir, const QString &name)
{
    if (!isInside(parentDir) || !QFileInfo(parentDir).isDir())
        return {};
    const QDir parent(parentDir);
    QString folderName = name.trimmed();
    // A blank name picks the first free one: "New Folder", then "New Folder (2)", "New Folder (3)"
    // and so on.
    if (folderName.isEmpty()) {
        folderName = QStringLiteral("New Folder");
        for (int n = 2; parent.exists(folderName); ++n)
            folderName = QStringLiteral("New Folder (%1)").arg(n);
    }
    if (!isValidName(folderName))
        return {};
    // An explicit name that already exists is refused rather than numbered.
    if (parent.exists(folderName)) {
        messages().inform(QStringLiteral("\"%1\" already exists.").arg(folderName));
        return {};
    }
    if (!parent.mkdir(folderName)) {
        messages().error(QStringLiteral("Unable to create the folder %1").arg(parent.filePath(folderName)));
        return {};
    }
    emit favoritesChanged();
    // Returns the new path; any refusal or failure returns an empty string.
    return parent.filePath(folderName);
}

bool OrganizeFavoritesDialog::renameEntry(const QString &path, const QString &newName)
{
    const QFileInfo entry(path);
    // The root itself is never renamed, even though isInside counts it as inside.
    if (!entry.exists() || !isInside(path) || QFileInfo(path).canonicalFilePath() == QFileInfo(m_root).canonicalFilePath())
        return false;
    QString name = newName.trimmed();
    if (!isValidName(name))
        return false;
    // Shortcuts are named without their extension in the menu; keep it.
    if (entry.isFile() && hasUrlSuffix(entry.fileName()) && !hasUrlSuffix(name))
        name += QStringLiteral(".url");
    // For example, renaming "News.url" to "Daily" gives "Daily.url"; entering the same name again
    // succeeds without a rename.
    if (name == entry.fileName())
        return true;
    QDir dir = entry.dir();
    // A change of case only must not be taken for an existing entry.
    if (dir.exists(name) && name.compare(entry.fileName(), Qt::CaseInsensitive) != 0) {
        messages().inform(QStringLiteral("\"%1\" already exists.").arg(name));
        return false;
    }
    // Renamed within the same folder; a change of case only, such as "news.url" to "News.url",
    // also gets here.
    if (!dir.rename(entry.fileName(), name)) {
        messages().error(QStringLiteral("Unable to rename %1").arg(path));
        return false;
    }
    emit favoritesChanged();
    return true;
}

// Lists each folder under the root, depth first and by name ignoring case, except the entry itself
// with everything below it and the folder it is in now. With x.url in /Fav/A and folders A and B,
// the list is /Fav, any folders under A, then /Fav/B.
QStringList OrganizeFavoritesDialog::moveTargets(const QString &path) const
{
    QStringList targets;
    const QString self = QFileInfo(path).canonicalFilePath();
    const QString currentParent = QFileInfo(path).absoluteDir().canonicalPath();
    std::function<void(const QString &)> walk = [&](const QString &dir) {
        const QString canonical = QFileInfo(dir).canonicalFilePath();
        if (canonical == self)
            return; // not into itself nor below it
        if (canonical != currentParent)
            targets.append(dir);
        const QFileInfoList subdirs =
            QDir(dir).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo &sub : subdirs) {
            if (!sub.fileName().startsWith(u'.'))
                walk(sub.filePath());
        }
    };
    walk(m_root);
    return targets;
}

bool OrganizeFavoritesDialog::moveEntry(const QString &path, const QString &targetDir)
{
    const QFileInfo entry(path);
    if (!entry.exists() || !isInside(path) || !isInside(targetDir) || !QFileInfo(targetDir).isDir())
        return false;
    const QString canonicalTarget = QFileInfo(targetDir).canonicalFilePath();
    // An entry already in the target counts as success, and nothing is moved.
    if (canonicalTarget == entry.absoluteDir().canonicalPath())
        return true; // already there
    const QString self = entry.canonicalFilePath();
    // A folder cannot go into itself or into any folder below it.
    if (canonicalTarget == self || canonicalTarget.startsWith(self + u'/')) {
        messages().inform(QStringLiteral("\"%1\" cannot be moved into itself.").arg(entry.fileName()));
        return false;
    }
    const QString destination = QDir(targetDir).filePath(entry.fileName());
    // An existing entry with the same name is never overwritten.
    if (QFileInfo::exists(destination)) {
        messages().inform(QStringLiteral("\"%1\" already exists in the folder.").arg(entry.fileName()));
        return false;
    }
    // One rename moves the entry together with all its contents.
    if (!QDir().rename(path, destination)) {
        messages().error(QStringLiteral("Unable to move %1").arg(path));
        return false;
    }
    emit favoritesChanged();
    return true;
}

bool OrganizeFavoritesDialog::deleteEntry(const QString &path)
{
    const QFileInfo entry(path);
    if (!entry.exists() || !isInside(path) || entry.canonicalFilePath() == QFileInfo(m_root).canonicalFilePath())
        return false;
    const QString question = entry.isDir()
        ? QStringLiteral("Delete the folder \"%1\" and everything in it?").arg(entry.fileName())
        : QStringLiteral("Delete \"%1\"?").arg(entry.fileName());
    // Nothing is removed unless the user confirms.
    if (!messages().confirm(question))
        return false;
    // A real folder is removed with all its contents; a file or a symbolic link, even one to a
    // folder, is removed alone and its target stays.
    const bool removed = entry.isDir() && !entry.isSymLink() ? QDir(path).removeRecursively() : QFile::remove(path);
    if (!removed) {
        messages().error(QStringLiteral("Unable to delete %1").arg(path));
        return false;
    }
    emit favoritesChanged();
    return true;
}

void OrganizeFavoritesDialog::newFolderClicked()
{
    QString parentDir = m_root;
    const QString current = currentPath();
    // The new folder goes into the selected folder, next to the selected file, or into the root
    // when nothing is selected.
    if (!current.isEmpty())
        parentDir = QFileInfo(current).isDir() ? current : QFileInfo(current).absolutePath();
    const QString created = createFolder(parentDir);
    if (created.isEmpty())
        return;
    // When the model already lists the new folder, it is selected and its name opened for editing
    // at once.
    if (setCurrentPath(created))
        m_view->edit(m_view->currentIndex());
}

void OrganizeFavoritesDialog::renameClicked()
{
    if (m_view->currentIndex().isValid())
        m_view->edit(m_view->currentIndex());
}

void OrganizeFavoritesDialog::moveClicked()
{
    const QString path = currentPath();
    if (path.isEmpty())
        return;
    // Rebuilt on each click, since the targets depend on the selected entry and the current tree.
    m_moveMenu->clear();
    const QDir root(m_root);
    for (const QString &target : moveTargets(path)) {
        const QString relative = root.relativeFilePath(target);
        // The root shows as "Favorites" and other folders as their path from it, such as "A/B";
        // ampersands are doubled so they are not read as mnemonics.
        const QString label = relative == QLatin1String(".") ? QStringLiteral("Favorites") : relative;
        QAction *action = m_moveMenu->addAction(QString(label).replace(u'&', QStringLiteral("&&")));
        // Path and target are captured by value, so the move acts on the entry that was selected
        // when the menu was built.
        connect(action, &QAction::triggered, this, [this, path, target] { moveEntry(path, target); });
    }
    // A popup, not exec(): the choice arrives through the action's signal.
    m_moveMenu->popup(m_move->mapToGlobal(QPoint(0, m_move->height())));
}

void OrganizeFavoritesDialog::deleteClicked()
{
    const QString path = currentPath();
    if (!path.isEmpty())
        deleteEntry(path);
}

void OrganizeFavoritesDialog::updateButtons()
{
    // Rename, move and delete need a selection; creating a folder does not.
    const bool selected = m_view->currentIndex().isValid();
    m_rename->setEnabled(selected);
    m_move->setEnabled(selected);
    m_delete->setEnabled(selected);
}
