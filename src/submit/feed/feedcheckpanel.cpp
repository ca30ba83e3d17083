/*
 * A widget around one FeedCheck. check() reads the address through the callback, validates it,
 * shows a progress line and starts the fetch; show() writes the summary and enables "Use these";
 * clear() aborts any running fetch and resets everything. Each change to the shown text
 * invalidates the layout and emits resized() so the dialog can fit the panel's new height.
 */
#include "submit/feed/feedcheckpanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

FeedCheckPanel::FeedCheckPanel(std::function<QString()> feedUrl, QWidget *parent)
    : QWidget(parent), m_feedUrl(std::move(feedUrl)), m_check(nullptr, this)
{
    setObjectName(QStringLiteral("FeedCheckPanel"));
    m_checkButton = new QPushButton(QStringLiteral("Check feed"), this);
    m_checkButton->setObjectName(QStringLiteral("BtnCheckFeed"));
    // Not auto-default, so inside a dialog it does not become the button that Enter presses.
    m_checkButton->setAutoDefault(false);
    m_useButton = new QPushButton(QStringLiteral("Use these"), this);
    m_useButton->setObjectName(QStringLiteral("BtnUseThese"));
    m_useButton->setAutoDefault(false);
    m_useButton->setToolTip(QStringLiteral("Copy the feed's title, site address and description into the fields above"));
    m_useButton->setEnabled(false);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("LblFeedCheck"));
    m_label->setWordWrap(true);
    // Plain text, so markup in a feed's title or error text is shown literally.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_label->setVisible(false);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(m_checkButton);
    buttons->addWidget(m_useButton);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(buttons);
    layout->addWidget(m_label);

    connect(m_checkButton, &QPushButton::clicked, this, &FeedCheckPanel::check);
    connect(m_useButton, &QPushButton::clicked, this, [this] {
        // Guards the case where the button is clicked with no result stored.
        if (m_result)
            emit useThese(m_result->document.title, m_result->document.link, m_result->document.description);
    });
    connect(&m_check, &FeedCheck::finished, this, &FeedCheckPanel::show);
}

void FeedCheckPanel::check()
{
    // Clearing first aborts any running check and drops the old result before the new address is
    // read.
    clear();
    m_checkedText = m_feedUrl();
    const QUrl url = feedUrlFromUserInput(m_checkedText);
    m_label->setVisible(true);
    // A rejected address goes through show() like a real result, so the summary shows its error
    // and checked() is emitted for it too.
    if (!url.isValid()) {
        FeedCheckResult result;
        result.url = m_checkedText;
        result.fetch.error = QStringLiteral("Not an http or https address: %1").arg(m_checkedText);
        show(result);
        return;
    }
    m_label->setText(QStringLiteral("Checking %1 ...").arg(url.toString()));
    // Disabled while fetching; show() enables it again.
    m_checkButton->setEnabled(false);
    layout()->invalidate(); // its cached heights are stale now
    emit resized();
    m_check.check(url, m_timeout);
}

void FeedCheckPanel::clear()
{
    if (m_check.isRunning()) {
        // The aborted fetch still reports; that report is not shown.
        const QSignalBlocker blocker(&m_check);
        m_check.abort();
    }
    m_result.reset();
    m_checkedText.clear();
    m_label->clear();
    m_label->setVisible(false);
    m_useButton->setEnabled(false);
    m_checkButton->setEnabled(true);
    layout()->invalidate(); // its cached heights are stale now
    emit resized();
}

void FeedCheckPanel::show(const FeedCheckResult &result)
{
    m_result = result;
    m_checkButton->setEnabled(true);
    m_label->setText(feedCheckSummary(result));
    m_label->setVisible(true);
    const FeedDocument &d = result.document;
    // A failed fetch leaves all three fields empty, so the button stays disabled.
    m_useButton->setEnabled(!d.title.isEmpty() || !d.link.isEmpty() || !d.description.isEmpty());
    layout()->invalidate(); // its cached heights are stale now
    emit resized();
    emit checked(result);
}
