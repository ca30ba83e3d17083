// "Add to favorities...": asks for the name and the folder of a new Internet
// shortcut for the current page and writes it into the Favorites tree.
#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QLineEdit;

// A file name made from a page title: characters that cannot stand in a
// file name (here or on other systems the folder may be copied to) become
// "_", blanks and dots at the ends go (a leading dot would hide the file),
// and the length stays within file-name limits. Falls back to the address's
// host, then to "Untitled".
QString favoriteNameFromTitle(const QString &title, const QString &url = {});

class AddFavoriteDialog : public QDialog
{
    Q_OBJECT
public:
    AddFavoriteDialog(QString root, const QString &title, QString url, QWidget *parent = nullptr);

    QString name() const;
    void setName(const QString &name);
    // The chosen folder as an absolute path (the root or one below it).
    QString folder() const;
    // Selects `dir` when it is one of the offered folders; false otherwise.
    bool setFolder(const QString &dir);
    QStringList folders() const;
    const QString &url() const { return m_url; }
    // The file that OK writes.
    QString targetPath() const;

public slots:
    // Writes the shortcut. Asks before replacing an existing file; on No, or
    // when the file cannot be written, the dialog stays open.
    void accept() override;

signals:
    void favoriteAdded(const QString &path);

private:
    void addFolders(const QString &dir, const QString &label);

    QString m_root;
    QString m_url;
    QLineEdit *m_name = nullptr;
    QComboBox *m_folder = nullptr;
};
