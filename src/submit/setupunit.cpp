/*
 * Loads and stores the feed information in the [RSS] section of an ini file, and shows it in the
 * setup dialog. readFeedInfo and writeFeedInfo share the kNewerTexts table, so each handles the
 * newer text keys in one loop. The dialog copies values between the file and its fields through
 * showFeedInfo and shownFeedInfo, and reloads them every time it is shown. On OK it saves first
 * and only then hands the shown values to the publish callback, which also receives the loaded
 * values when the dialog is built. A FeedCheckPanel checks the URL field and can copy the feed's
 * title, link and description into the fields.
 */
#include "submit/setupunit.h"

#include "core/messages.h"
#include "core/apperror.h"
#include "core/inifile.h"
#include "submit/feed/feedcheckpanel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <iterator>

namespace {
const QString Section = QStringLiteral("RSS");
const QString DefaultCategory = QStringLiteral("[No category selected]");
const QString DefaultUrl = QStringLiteral("http://");

// The keys added after Category, URL and EMail.
const QString TitleKey = QStringLiteral("Title");
const QString SiteUrlKey = QStringLiteral("SiteURL");
const QString DescriptionKey = QStringLiteral("Description");
const QString TagsKey = QStringLiteral("Tags");
const QString OwnerKey = QStringLiteral("Owner");
const QString SmartFillKey = QStringLiteral("SmartFill");

// Pairs an ini key with the FeedInfo member it fills; key refers to the namespace constants above,
// which are initialised before this table in the same file.
struct NewerText
{
    const QString &key;
    QString FeedInfo::*field;
};
const NewerText kNewerTexts[] = {
    {TitleKey, &FeedInfo::Title},
    {SiteUrlKey, &FeedInfo::SiteUrl},
    {DescriptionKey, &FeedInfo::Description},
    {TagsKey, &FeedInfo::Tags},
    {OwnerKey, &FeedInfo::Owner},
};
} // namespace

FeedInfo readFeedInfo(const QString &iniPath)
{
    const IniFile ini(iniPath);
    FeedInfo info;
    info.Category = ini.readString(Section, QStringLiteral("Category"), DefaultCategory);
    info.Url = ini.readString(Section, QStringLiteral("URL"), DefaultUrl);
    info.EMail = ini.readString(Section, QStringLiteral("EMail"), QString());
    // A missing newer key reads as empty text, and a missing SmartFill as false.
    for (const NewerText &text : kNewerTexts)
        info.*text.field = ini.readString(Section, text.key, QString());
    info.SmartFill = ini.readBool(Section, SmartFillKey, false);
    return info;
}

void writeFeedInfo(const QString &iniPath, const FeedInfo &info)
{
    // One replacement of the file: after a crash it holds the old
    // information or the new, never a mix.
    const IniFile ini(iniPath);
    QList<IniFile::Entry> entries = {
        { Section, QStringLiteral("Category"), info.Category },
        { Section, QStringLiteral("URL"), info.Url },
        { Section, QStringLiteral("EMail"), info.EMail },
    };
    for (const NewerText &text : kNewerTexts) {
        const QString &value = info.*text.field;
        // A newer key is written only when it has a value or the file already has it. A file that
        // never had Title stays without it, while clearing a stored Title writes it as empty.
        if (!value.isEmpty() || ini.valueExists(Section, text.key))
            entries.append({ Section, text.key, value });
    }
    // SmartFill follows the same rule and is stored as 1 or 0.
    if (info.SmartFill || ini.valueExists(Section, SmartFillKey))
        entries.append({ Section, SmartFillKey, info.SmartFill ? QStringLiteral("1") : QStringLiteral("0") });
    // All entries go to writeStrings in one call; the IniFile opened above serves only the
    // existence checks.
    IniFile(iniPath).writeStrings(entries);
}

const QStringList &TSetupForm::categoryItems()
{
    // Built once on the first call; the default entry comes first so a fresh combo box shows it.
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
    // Editable with NoInsert, so a typed category is kept as the current text and saved, but never
    // added to the list.
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->addItems(categoryItems());
    Edit1 = new QLineEdit(DefaultUrl, this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    auto newEdit = [this](const char *objectName) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(objectName));
        return edit;
    };
    EditTitle = newEdit("EditTitle");
    EditSiteUrl = newEdit("EditSiteUrl");
    EditDescription = newEdit("EditDescription");
    EditTags = newEdit("EditTags");
    EditTags->setPlaceholderText(QStringLiteral("comma-separated"));
    EditOwner = newEdit("EditOwner");
    RadioKeywords = new QRadioButton(QStringLiteral("Fill fields by the keywords in their names"), this);
    RadioKeywords->setObjectName(QStringLiteral("RadioKeywords"));
    RadioKeywords->setChecked(true);
    RadioSmart = new QRadioButton(QStringLiteral("Fill fields by what their labels say (smart)"), this);
    RadioSmart->setObjectName(QStringLiteral("RadioSmart"));
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Cancel"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));

    auto *grid = new QGridLayout;
    int row = 0;
    // Each call puts a caption and its field on the next grid row; setBuddy lets the & shortcut in
    // the caption move focus to the field.
    auto addRow = [&](const QString &label, QWidget *field) {
        auto *caption = new QLabel(label, this);
        caption->setBuddy(field);
        grid->addWidget(caption, row, 0);
        grid->addWidget(field, row, 1);
        ++row;
    };
    addRow(QStringLiteral("Category:"), ComboBox1);
    addRow(QStringLiteral("Feed URL:"), Edit1);
    addRow(QStringLiteral("Email Address:"), Edit2);
    addRow(QStringLiteral("Feed &title:"), EditTitle);
    addRow(QStringLiteral("&Site address:"), EditSiteUrl);
    addRow(QStringLiteral("&Description:"), EditDescription);
    addRow(QStringLiteral("T&ags:"), EditTags);
    addRow(QStringLiteral("O&wner name:"), EditOwner);
    // The panel reads the URL field each time it needs it, so it always checks what is typed at
    // that moment.
    FeedCheck = new FeedCheckPanel([this] { return Edit1->text(); }, this);
    connect(FeedCheck, &FeedCheckPanel::useThese, this,
            [this](const QString &title, const QString &link, const QString &description) {
                // What the feed lacks leaves the field as it is.
                if (!title.isEmpty())
                    EditTitle->setText(title);
                if (!link.isEmpty())
                    EditSiteUrl->setText(link);
                if (!description.isEmpty())
                    EditDescription->setText(description);
            });
    // A result belongs to the address it was made for.
    connect(Edit1, &QLineEdit::textChanged, this, [this](const QString &text) {
        // A running check is stopped by any edit. A finished result is dropped once the text
        // differs from the text it was made for; while the text equals it, the result is kept.
        if (FeedCheck->isChecking() || (FeedCheck->result() && text != FeedCheck->checkedText()))
            FeedCheck->clear();
    });
    // The panel changes size when it shows or clears a result, so the fixed height is computed
    // again.
    connect(FeedCheck, &FeedCheckPanel::resized, this, &TSetupForm::fitHeight);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Enter your RSS feed information:"), this));
    layout->addLayout(grid);
    layout->addWidget(FeedCheck);
    layout->addWidget(RadioKeywords);
    layout->addWidget(RadioSmart);
    layout->addStretch();
    layout->addLayout(buttons);
    // Tab order follows the visual order and takes in the panel's two buttons, found by object
    // name, between the owner field and the radio buttons.
    QWidget *order[] = {ComboBox1, Edit1, Edit2, EditTitle, EditSiteUrl, EditDescription,
                        EditTags, EditOwner, FeedCheck->findChild<QPushButton *>(QStringLiteral("BtnCheckFeed")),
                        FeedCheck->findChild<QPushButton *>(QStringLiteral("BtnUseThese")),
                        RadioKeywords, RadioSmart, BitBtn1, BitBtn2};
    // Links each widget to the next, so the 14 widgets give 13 links, from the combo box through
    // to Cancel.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    // Fixed like the original three-row dialog, grown by the rows added
    // since; only the feed check's result makes it taller.
    setFixedWidth(460);
    // The width is fixed first because fitHeight measures the height for the current width.
    fitHeight();

    connect(BitBtn1, &QPushButton::clicked, this, &TSetupForm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TSetupForm::BitBtn2Click);

    // The fields are filled from the file before publishing, so the callback receives the stored
    // values, not the widgets' initial text.
    LoadFeedInfo();
    PublishFeedInfo();
}

void TSetupForm::fitHeight()
{
    QLayout *all = layout();
    all->invalidate(); // heights for a width are cached until the next layout pass
    // The wrapped result can report less for the width than it takes; its
    // plain size hint never does.
    int height = all->totalSizeHint().height();
    // Only layouts with height-for-width content report this; the larger of the two heights is
    // used so nothing is clipped.
    if (all->hasHeightForWidth())
        height = qMax(height, all->totalHeightForWidth(width()));
    setFixedHeight(height);
}

void TSetupForm::showFeedInfo(const FeedInfo &info)
{
    // setEditText shows a stored category even when it is not one of the list's items.
    ComboBox1->setEditText(info.Category);
    Edit1->setText(info.Url);
    Edit2->setText(info.EMail);
    EditTitle->setText(info.Title);
    EditSiteUrl->setText(info.SiteUrl);
    EditDescription->setText(info.Description);
    EditTags->setText(info.Tags);
    EditOwner->setText(info.Owner);
    (info.SmartFill ? RadioSmart : RadioKeywords)->setChecked(true);
}

FeedInfo TSetupForm::shownFeedInfo() const
{
    FeedInfo info;
    // On the editable combo box, currentText is the edit text, so a typed category is read back as
    // typed.
    info.Category = ComboBox1->currentText();
    info.Url = Edit1->text();
    info.EMail = Edit2->text();
    info.Title = EditTitle->text();
    info.SiteUrl = EditSiteUrl->text();
    info.Description = EditDescription->text();
    info.Tags = EditTags->text();
    info.Owner = EditOwner->text();
    // The two radios share a parent and exclude each other, so SmartFill false means the keyword
    // fill is chosen.
    info.SmartFill = RadioSmart->isChecked();
    return info;
}

void TSetupForm::LoadFeedInfo()
{
    showFeedInfo(readFeedInfo(m_iniPath));
}

void TSetupForm::SaveFeedInfo()
{
    writeFeedInfo(m_iniPath, shownFeedInfo());
}

void TSetupForm::PublishFeedInfo()
{
    // A null callback means nothing is published.
    if (m_publish)
        m_publish(shownFeedInfo());
}

void TSetupForm::BitBtn1Click()
{
    const QString url = Edit1->text();
    if (url.isEmpty() || url == DefaultUrl) {
        messages().inform(QStringLiteral("Feed URL can't be blank!"));
        return;
    }
    // A feed checked with errors is saved only when the user says so.
    const std::optional<FeedCheckResult> &checked = FeedCheck->result();
    // Only a result for exactly the current text counts, so an unchecked URL, or one whose check
    // passed, is saved without asking; warnings are left out of the list shown.
    if (checked && FeedCheck->checkedText() == url && !checked->ok()) {
        QStringList errors;
        for (const FeedProblem &p : checked->problems()) {
            if (p.severity == FeedProblem::Error)
                errors.append(p.text);
        }
        if (!messages().confirm(QStringLiteral("The feed has errors:\n%1\n\nSave this feed URL anyway?")
                                    .arg(errors.join(QLatin1Char('\n')))))
            return;
    }
    try {
        // Saving comes before publishing, so when writing fails the rest of the program keeps the
        // information it had.
        SaveFeedInfo();
    } catch (const AppError &e) {
        // The general error report shows it; the dialog stays open and the
        // published feed information stays as it was.
        reportError(e.text());
        return;
    }
    PublishFeedInfo();
    // The dialog closes only after both the save and the publish.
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
    // Runs after the reload, so the dialog appears already showing the stored values.
    QDialog::showEvent(event);
}

void TSetupForm::keyPressEvent(QKeyEvent *event)
{
    // Esc does not close this dialog; only Cancel and the close box do.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Accepting the event stops it here; Esc pressed with a modifier still reaches QDialog.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
