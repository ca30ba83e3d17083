/*
 * Builds the fill report bar: a summary label with Smart, Details and Close buttons in one row and
 * a read-only details pane below it. showReport sets the texts and shows the bar with the details
 * collapsed; the buttons toggle the pane, pass the smart request on, or hide the bar.
 */
#include "ui/fillbar.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The number of text lines the details pane shows before it scrolls.
constexpr int kDetailsLines = 8;
}

FillBar::FillBar(QWidget *parent)
    : QFrame(parent)
    , m_summary(new QLabel(this))
    , m_details(new QToolButton(this))
    , m_smart(new QToolButton(this))
    , m_close(new QToolButton(this))
    , m_detailsView(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("FillBar"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    // The bar takes the palette's tool-tip colours for its background and text.
    QPalette bar = palette();
    bar.setColor(QPalette::Window, bar.color(QPalette::ToolTipBase));
    bar.setColor(QPalette::WindowText, bar.color(QPalette::ToolTipText));
    setPalette(bar);

    m_summary->setObjectName(QStringLiteral("FillBarSummary"));
    // Plain text format shows the summary literally, so angle brackets in it are never read as
    // markup.
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setWordWrap(true);
    m_details->setObjectName(QStringLiteral("FillBarDetails"));
    m_details->setText(tr("Details"));
    m_details->setCheckable(true);
    m_details->setAutoRaise(true);
    m_smart->setObjectName(QStringLiteral("FillBarSmart"));
    m_smart->setText(tr("Use smart filling"));
    m_smart->setAutoRaise(true);
    m_close->setObjectName(QStringLiteral("FillBarClose"));
    m_close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    m_close->setToolTip(tr("Close"));
    m_close->setAccessibleName(tr("Close"));
    m_close->setAutoRaise(true);
    m_detailsView->setObjectName(QStringLiteral("FillBarDetailsText"));
    m_detailsView->setReadOnly(true);
    m_detailsView->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Cap of eight line heights plus 8 pixels; with 16 pixel lines that is 136.
    m_detailsView->setMaximumHeight(QFontMetrics(m_detailsView->font()).lineSpacing() * kDetailsLines + 8);
    m_detailsView->hide();

    auto *row = new QHBoxLayout;
    row->setContentsMargins(6, 2, 2, 2);
    row->addWidget(m_summary, 1);
    row->addWidget(m_smart);
    row->addWidget(m_details);
    row->addWidget(m_close);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(row);
    column->addWidget(m_detailsView);

    // The checked state of Details is the only thing that shows or hides the pane.
    connect(m_details, &QToolButton::toggled, m_detailsView, &QWidget::setVisible);
    connect(m_smart, &QToolButton::clicked, this, &FillBar::useSmartRequested);
    connect(m_close, &QToolButton::clicked, this, [this] {
        // The bar is hidden before closed is emitted, so its receivers already see it hidden.
        hide();
        emit closed();
    });
    hide();
}

void FillBar::showReport(const QString &summary, const QString &details, bool offerSmart)
{
    m_summary->setText(summary);
    m_detailsView->setPlainText(details);
    // Unchecking Details hides the pane through the toggled connection, so each report starts
    // collapsed.
    m_details->setChecked(false);
    m_smart->setVisible(offerSmart);
    show();
}

QString FillBar::summaryText() const
{
    return m_summary->text();
}

QString FillBar::detailsText() const
{
    return m_detailsView->toPlainText();
}

bool FillBar::detailsShown() const
{
    // isVisibleTo answers relative to the bar, so this also holds while the bar itself is hidden;
    // the same goes for smartOffered.
    return m_detailsView->isVisibleTo(this);
}

bool FillBar::smartOffered() const
{
    return m_smart->isVisibleTo(this);
}
