// The "RSS Feed Setup" dialog: edits the feed information kept in rssetup.ini.
#pragma once

#include "submit/feedinfo.h"

#include <QDialog>

#include <functional>

class FeedCheckPanel;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Reads section [RSS] of the file (defaults for what is missing: a file
// written before the title, site address, description, tags, owner and the
// fill rules existed reads as empty texts and the name-keyword rules).
FeedInfo readFeedInfo(const QString &iniPath);
// Writes the feed information to section [RSS]: Category, URL and EMail
// always, in that order; each newer key only when it has a value or already
// stands in the file, so a file that never used them keeps its old shape.
// All in one replacement of the file; other keys and lines stay. Throws
// AppError when the file cannot be written.
void writeFeedInfo(const QString &iniPath, const FeedInfo &info);

class TSetupForm : public QDialog
{
    Q_OBJECT
public:
    // `publish` receives the feed information at creation and after each OK.
    TSetupForm(QString iniPath, std::function<void(const FeedInfo &)> publish, QWidget *parent = nullptr);

    void LoadFeedInfo();
    void SaveFeedInfo();
    void PublishFeedInfo();

    void BitBtn1Click(); // OK
    void BitBtn2Click(); // Cancel

    // Puts `info` into the dialog's controls without saving or publishing it.
    void showFeedInfo(const FeedInfo &info);
    // What the controls hold now.
    FeedInfo shownFeedInfo() const;

    static const QStringList &categoryItems();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Fixed in width; as tall as the feed check's result needs.
    void fitHeight();

    QString m_iniPath;
    std::function<void(const FeedInfo &)> m_publish;
    QComboBox *ComboBox1;
    QLineEdit *Edit1;
    QLineEdit *Edit2;
    QLineEdit *EditTitle;
    QLineEdit *EditSiteUrl;
    QLineEdit *EditDescription;
    QLineEdit *EditTags;
    QLineEdit *EditOwner;
    QRadioButton *RadioKeywords;
    QRadioButton *RadioSmart;
    FeedCheckPanel *FeedCheck;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
};
