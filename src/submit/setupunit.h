// The "RSS Feed Setup" dialog: edits the feed information kept in rssetup.ini.
#pragma once

#include "submit/feedinfo.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;

// Reads section [RSS] of the file (defaults for what is missing).
FeedInfo readFeedInfo(const QString &iniPath);
// Writes what the dialog edits (category, feed URL, e-mail) to section [RSS];
// other keys and lines stay. Throws AppError when the file cannot be written.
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

    static const QStringList &categoryItems();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_iniPath;
    std::function<void(const FeedInfo &)> m_publish;
    QComboBox *ComboBox1;
    QLineEdit *Edit1;
    QLineEdit *Edit2;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
};
