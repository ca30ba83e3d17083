#include "submit/setupunit.h"

#include "core/messages.h"
#include "core/apperror.h"
#include "core/inifile.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString Section = QStringLiteral("RSS");
const QString DefaultCategory = QStringLiteral("[No category selected]");
const QString DefaultUrl = QStringLiteral("http://");
} // namespace

FeedInfo readFeedInfo(const QString &iniPath)
{
    const IniFile ini(iniPath);
    FeedInfo info;
    info.Category = ini.readString(Section, QStringLiteral("Category"), DefaultCategory);
    info.Url = ini.readString(Section, QStringLiteral("URL"), DefaultUrl);
    info.EMail = ini.readString(Section, QStringLiteral("EMail"), QString());
    return info;
}

void writeFeedInfo(const QString &iniPath, const FeedInfo &info)
{
    // One replacement of the file: after a crash it holds the old
    // information or the new, never a mix.
    IniFile(iniPath).writeStrings({
        { Section, QStringLiteral("Category"), info.Category },
        { Section, QStringLiteral("URL"), info.Url },
        { Section, QStringLiteral("EMail"), info.EMail },
    });
}

const QStringList &TSetupForm::categoryItems()
{
    static const QStringList items = {
        DefaultCategory, QStringLiteral("Advertising"), QStringLiteral("Blogs"), QStringLiteral("Forums"),
        QStringLiteral("Games"), QStringLiteral("Headlines"), QStringLiteral("Health"), QStringLiteral("IT"),
        QStringLiteral("Music"), QStringLiteral("News"), QStringLiteral("Science"), QStringLiteral("Sports"),
        QStringLiteral("Others"),
    };
    return items;
}

TSetupForm::TSetupForm(QString iniPath, std::function<void(const FeedInfo &)> publish, QWidget *parent)
    : QDialog(parent), m_iniPath(std::move(iniPath)), m_publish(std::move(publish))
{
    setObjectName(QStringLiteral("SetupForm"));
    setWindowTitle(QStringLiteral("RSS Feed Setup"));
    setModal(true);

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->addItems(categoryItems());
    Edit1 = new QLineEdit(DefaultUrl, this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Cancel"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Category:"), this), 0, 0);
    grid->addWidget(ComboBox1, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Feed URL:"), this), 1, 0);
    grid->addWidget(Edit1, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Email Address:"), this), 2, 0);
    grid->addWidget(Edit2, 2, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Enter your RSS feed information:"), this));
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(buttons);
    setTabOrder(ComboBox1, Edit1);
    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    setFixedSize(397, 207);

    connect(BitBtn1, &QPushButton::clicked, this, &TSetupForm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TSetupForm::BitBtn2Click);

    LoadFeedInfo();
    PublishFeedInfo();
}

void TSetupForm::LoadFeedInfo()
{
    const FeedInfo info = readFeedInfo(m_iniPath);
    ComboBox1->setEditText(info.Category);
    Edit1->setText(info.Url);
    Edit2->setText(info.EMail);
}

void TSetupForm::SaveFeedInfo()
{
    FeedInfo info;
    info.Category = ComboBox1->currentText();
    info.Url = Edit1->text();
    info.EMail = Edit2->text();
    writeFeedInfo(m_iniPath, info);
}

void TSetupForm::PublishFeedInfo()
{
    if (m_publish)
        m_publish(FeedInfo{ComboBox1->currentText(), Edit1->text(), Edit2->text()});
}

void TSetupForm::BitBtn1Click()
{
    const QString url = Edit1->text();
    if (url.isEmpty() || url == DefaultUrl) {
        messages().inform(QStringLiteral("Feed URL can't be blank!"));
        return;
    }
    try {
        SaveFeedInfo();
    } catch (const AppError &e) {
        // The general error report shows it; the dialog stays open and the
        // published feed information stays as it was.
        reportError(e.text());
        return;
    }
    PublishFeedInfo();
    accept();
}

void TSetupForm::BitBtn2Click()
{
    reject();
}

void TSetupForm::showEvent(QShowEvent *event)
{
    // Each showing starts from the stored values: edits left by Cancel are gone.
    LoadFeedInfo();
    QDialog::showEvent(event);
}

void TSetupForm::keyPressEvent(QKeyEvent *event)
{
    // Esc does not close this dialog; only Cancel and the close box do.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
