/*
 * Cleans page titles into file names and provides the dialog that saves the current page's address
 * as an Internet shortcut file. The constructor fills the folder list by walking the favorites
 * root. The chosen name and folder then give targetPath(). accept() checks that path, writes the
 * file through WriteInternetShortcut and emits favoriteAdded only after the write succeeds.
 */
#include "browser/addfavoritedialog.h"

#include "core/messages.h"
#include "core/apperror.h"
#include "core/textutil.h"
#include "core/urlshortcut.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Room for ".url" and the temporary-file suffix within the usual 255-byte limit.
constexpr qsizetype MaxNameBytes = 200;

QString cleanName(const QString &text)
{
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    QString name;
    name.reserve(text.size());
    for (const QChar c : text) {
        // Control characters (below 0x20, and 0x7f) and each character of `forbidden` become "_".
        // For example, "  .My: Page?. " becomes "  .My_ Page_. " here and "My_ Page_" after the
        // trimming below.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || forbidden.contains(c))
            name += u'_';
        else
            name += c;
    }
    // Leading dots would make the file hidden; trailing dots and blanks do
    // not survive on every file system.
    auto trimmable = [](QChar c) { return c.isSpace() || c == u'.'; };
    qsizetype start = 0;
    while (start < name.size() && trimmable(name[start]))
        ++start;
    qsizetype end = name.size();
    while (end > start && trimmable(name[end - 1]))
        --end;
    name = name.mid(start, end - start);
    // The byte cut may leave a blank at the end, so the name is trimmed again. The result can be
    // empty, which callers treat as no usable name.
    name = textutil::cutUtf8(name, MaxNameBytes).trimmed();
    return name;
}

} // namespace

QString favoriteNameFromTitle(const QString &title, const QString &url)
{
    QString name = cleanName(title);
    // A title that cleans to nothing falls back to the address's host name, cleaned the same way.
    if (name.isEmpty())
        name = cleanName(QUrl(url).host());
    if (name.isEmpty())
        name = QStringLiteral("Untitled");
    return name;
}

AddFavoriteDialog::AddFavoriteDialog(QString root, const QString &title, QString url, QWidget *parent)
    : QDialog(parent)
    , m_root(std::move(root))
    , m_url(std::move(url))
{
    setObjectName(QStringLiteral("AddFavoriteDialog"));
    setWindowTitle(QStringLiteral("Add Favorite"));

    m_name = new QLineEdit(favoriteNameFromTitle(title, m_url), this);
    m_name->setObjectName(QStringLiteral("nameEdit"));
    m_folder = new QComboBox(this);
    m_folder->setObjectName(QStringLiteral("folderCombo"));
    // The root comes first with the label "Favorites", followed depth-first by each of its
    // subfolders, so every folder directly precedes its own subfolders.
    addFolders(m_root, QString());

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &AddFavoriteDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &AddFavoriteDialog::reject);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Name:"), m_name);
    form->addRow(QStringLiteral("Create in:"), m_folder);
    auto *layout = new QVBoxLayout(this);
    auto *address = new QLabel(m_url, this);
    address->setTextFormat(Qt::PlainText);
    address->setObjectName(QStringLiteral("urlLabel"));
    layout->addWidget(address);
    layout->addLayout(form);
    layout->addWidget(buttons);
    m_name->selectAll();
    m_name->setFocus();
}

void AddFavoriteDialog::addFolders(const QString &dir, const QString &label)
{
    // Each item's data is the cleaned path, which folder() returns and setFolder() compares
    // against.
    m_folder->addItem(label.isEmpty() ? QStringLiteral("Favorites") : label, QDir::cleanPath(dir));
    const QFileInfoList subdirs =
        QDir(dir).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &sub : subdirs) {
        // A folder whose name starts with a dot is left out, together with everything below it.
        if (sub.fileName().startsWith(u'.'))
            continue;
        // Below the root, labels join folder names with "/", e.g. "News/Tech".
        addFolders(sub.filePath(), label.isEmpty() ? sub.fileName() : label + u'/' + sub.fileName());
    }
}

QString AddFavoriteDialog::name() const
{
    return m_name->text();
}

void AddFavoriteDialog::setName(const QString &name)
{
    m_name->setText(name);
}

QString AddFavoriteDialog::folder() const
{
    return m_folder->currentData().toString();
}

bool AddFavoriteDialog::setFolder(const QString &dir)
{
    // The path is cleaned the same way as the stored data, so a trailing slash or a "./" part
    // still matches.
    const int index = m_folder->findData(QDir::cleanPath(dir));
    if (index < 0)
        return false;
    m_folder->setCurrentIndex(index);
    return true;
}

QStringList AddFavoriteDialog::folders() const
{
    QStringList out;
    for (int i = 0; i < m_folder->count(); ++i)
        out.append(m_folder->itemData(i).toString());
    return out;
}

QString AddFavoriteDialog::targetPath() const
{
    // The typed name is cleaned like a title, with no address to fall back on. ".url" is added
    // unless the name already ends with it in any letter case.
    QString fileName = favoriteNameFromTitle(name());
    if (!fileName.endsWith(QLatin1String(".url"), Qt::CaseInsensitive))
        fileName += QStringLiteral(".url");
    return QDir(folder()).filePath(fileName);
}

void AddFavoriteDialog::accept()
{
    // This check is needed because targetPath() would silently turn an unusable name into
    // "Untitled".
    if (cleanName(name()).isEmpty()) {
        messages().inform(QStringLiteral("Please enter a name for the favorite."));
        return;
    }
    const QString path = targetPath();
    const QFileInfo target(path);
    if (target.exists()) {
        // A folder cannot be replaced by a favorite, so the dialog stays open for another name.
        if (target.isDir()) {
            messages().inform(QStringLiteral("A folder named \"%1\" already exists.").arg(target.fileName()));
            return;
        }
        if (!messages().confirm(
                QStringLiteral("A favorite named \"%1\" already exists. Replace it?").arg(target.fileName())))
            return;
        // Written over in place: the address is replaced atomically, so a
        // failed write leaves the old favorite as it was.
    }
    // A failed write shows the error and leaves the dialog open; favoriteAdded is emitted only
    // after a successful write.
    try {
        WriteInternetShortcut(path, m_url);
    } catch (const AppError &e) {
        messages().error(e.text());
        return;
    }
    emit favoriteAdded(path);
    QDialog::accept();
}
