/*
 * Drives text search in a QWebEnginePage from a small bar. Edits, buttons and keys call find(),
 * which turns the bar's state into find flags and asks the page to search. The page's
 * findTextFinished answer is shown as a match count by showResult. An empty search string is how
 * the bar ends a search and clears the page's highlighting. Each page call is skipped when there
 * is no page.
 */
#include "ui/findbar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>

FindBar::FindBar(QWebEnginePage *page, QWidget *parent)
    : QWidget(parent)
    , m_page(page)
    , m_edit(new QLineEdit(this))
    , m_previous(new QToolButton(this))
    , m_next(new QToolButton(this))
    , m_matchCase(new QCheckBox(tr("Match case"), this))
    , m_result(new QLabel(this))
    , m_close(new QToolButton(this))
{
    setObjectName(QStringLiteral("findBar"));
    setAutoFillBackground(true);
    m_edit->setObjectName(QStringLiteral("findEdit"));
    m_edit->setPlaceholderText(tr("Find"));
    m_edit->setClearButtonEnabled(true);
    m_previous->setText(tr("Previous"));
    m_next->setText(tr("Next"));
    m_close->setText(QStringLiteral("\u00d7"));
    m_close->setToolTip(tr("Close"));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_previous);
    layout->addWidget(m_next);
    layout->addWidget(m_matchCase);
    layout->addWidget(m_result);
    layout->addWidget(m_close);

    connect(m_edit, &QLineEdit::returnPressed, this, &FindBar::findNext);
    // textEdited fires only for user edits, so each typed character searches again, while setting
    // the text in code does not.
    connect(m_edit, &QLineEdit::textEdited, this, &FindBar::findNext);
    connect(m_next, &QToolButton::clicked, this, &FindBar::findNext);
    connect(m_previous, &QToolButton::clicked, this, &FindBar::findPrevious);
    connect(m_matchCase, &QCheckBox::toggled, this, [this] {
        // The engine continues a search for the same text with the options
        // it started with; a new search needs the old one ended first.
        if (m_page)
            m_page->findText(QString());
        findNext();
    });
    connect(m_close, &QToolButton::clicked, this, &FindBar::close);
    if (m_page)
        connect(m_page, &QWebEnginePage::findTextFinished, this, &FindBar::showResult);
    // The bar starts hidden until activate shows it.
    hide();
}

void FindBar::activate()
{
    show();
    raise();
    m_edit->setFocus(Qt::ShortcutFocusReason);
    // Selecting the old text lets new typing replace the last search.
    m_edit->selectAll();
}

void FindBar::findNext()
{
    find(false);
}

void FindBar::findPrevious()
{
    find(true);
}

void FindBar::close()
{
    hide();
    m_result->clear();
    if (m_page)
        m_page->findText(QString()); // an empty search clears the highlighting
}

QString FindBar::resultText() const
{
    return m_result->text();
}

void FindBar::keyPressEvent(QKeyEvent *event)
{
    // Escape closes the bar and ends the search; Shift with Return or Enter searches backward;
    // other keys go on to QWidget.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() & Qt::ShiftModifier)) {
        findPrevious();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FindBar::find(bool backward)
{
    if (!m_page)
        return;
    QWebEnginePage::FindFlags flags;
    if (backward)
        flags |= QWebEnginePage::FindBackward;
    if (m_matchCase->isChecked())
        flags |= QWebEnginePage::FindCaseSensitively;
    // An empty text clears the count at once; the findText call with it then ends the search.
    if (m_edit->text().isEmpty())
        m_result->clear();
    m_page->findText(m_edit->text(), flags);
}

void FindBar::showResult(const QWebEngineFindTextResult &result)
{
    // A result that arrives after the text was emptied is not shown.
    if (m_edit->text().isEmpty()) {
        m_result->clear();
        return;
    }
    if (result.numberOfMatches() == 0)
        m_result->setText(tr("No matches"));
    else
        m_result->setText(tr("%1 of %2").arg(result.activeMatch()).arg(result.numberOfMatches()));
    // Emitted for zero matches too, with the active match and the total as the engine reports
    // them, e.g. 2 and 5 behind the label "2 of 5".
    emit searched(result.activeMatch(), result.numberOfMatches());
}
