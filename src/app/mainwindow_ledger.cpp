// The submission ledger in the window: the site list's state icons, tool
// tips and marks, "Next site to do" and the submission report.
#include "app/mainwindow.h"

#include "app/ledgerrecorder.h"
#include "app/startpage.h"
#include "browser/appschemehandler.h"
#include "browser/webprofile.h"
#include "app/ledgerreportwindow.h"
#include "browser/tabmanager.h"
#include "browser/zktabsheet.h"
#include "ui/page95control.h"
#include "core/messages.h"
#include "submit/ledger/ledger.h"

#include <QAction>
#include <QHelpEvent>
#include <QToolTip>
#include <QWindow>

#include <utility>
#include <QInputDialog>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QTimer>

namespace {
// Maps each ledger state to its fixed dot colour. The table is built once, and any state missing
// from it is drawn white.
QColor stateColor(const QString &state)
{
    static const QHash<QString, QColor> colors = {
        {ledgerstate::New, QColor(0xc0, 0xc0, 0xc0)},     {ledgerstate::Opened, QColor(0x4a, 0x90, 0xd9)},
        {ledgerstate::Filled, QColor(0xf0, 0xa0, 0x30)},  {ledgerstate::Login, QColor(0x9b, 0x59, 0xb6)},
        {ledgerstate::Submitted, QColor(0x2e, 0xa0, 0x4a)}, {ledgerstate::Failed, QColor(0xd0, 0x30, 0x30)},
        {ledgerstate::Listed, QColor(0x10, 0x60, 0x20)},  {ledgerstate::Skipped, QColor(0x60, 0x60, 0x60)},
        {ledgerstate::Ready, QColor(0x80, 0xc0, 0xff)},   {ledgerstate::NoForm, QColor(0xa0, 0xa0, 0x70)},
        {ledgerstate::Moved, QColor(0xe0, 0xd0, 0x40)},   {ledgerstate::Parked, QColor(0x90, 0x60, 0x30)},
        {ledgerstate::Timeout, QColor(0xe0, 0x80, 0x80)}, {ledgerstate::Gone, QColor(0x80, 0x10, 0x10)},
        {ledgerstate::Error, QColor(0xc0, 0x50, 0x50)},
    };
    return colors.value(state, QColor(Qt::white));
}

// A round dot in the state's colour; a ring around it when the site's form
// changed since its last check.
QIcon stateIcon(const QString &state, bool changed)
{
    // The cache key adds "!" for a changed form, so "Filled" and "Filled!" are two separate icons.
    // Each one is painted only once per process.
    static QHash<QString, QIcon> cache;
    const QString key = state + (changed ? QStringLiteral("!") : QString());
    if (auto it = cache.constFind(key); it != cache.cend())
        return *it;
    // On the 16×16 transparent pixmap, the ring is a 14-pixel circle drawn with a 2-pixel pen, and
    // the dot is an 8-pixel circle at the centre (4 to 12).
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    {
        // The painter lives in its own block, so painting has ended before the pixmap is turned
        // into an icon.
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        if (changed) {
            painter.setPen(QPen(QColor(0xff, 0x40, 0x00), 2));
            painter.drawEllipse(QRectF(1, 1, 14, 14));
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(stateColor(state));
        painter.drawEllipse(QRectF(4, 4, 8, 8));
    }
    QIcon icon(pixmap);
    cache.insert(key, icon);
    return icon;
}

QString toolTipText(const LedgerSite &site)
{
    // The State line is always present; every other line appears only when its field holds
    // something.
    QStringList lines{QObject::tr("State: %1").arg(site.state)};
    if (site.changedAt.isValid())
        lines.append(QObject::tr("Since: %1").arg(QLocale().toString(site.changedAt.toLocalTime(), QLocale::ShortFormat)));
    if (!site.filled.isEmpty())
        lines.append(QObject::tr("Fields filled: %1").arg(site.filled.join(QStringLiteral(", "))));
    if (site.submittedAt.isValid())
        lines.append(QObject::tr("Submitted: %1").arg(QLocale().toString(site.submittedAt.toLocalTime(), QLocale::ShortFormat)));
    if (!site.answerTitle.isEmpty())
        lines.append(QObject::tr("Answer: %1").arg(site.answerTitle));
    if (!site.error.isEmpty())
        lines.append(QObject::tr("Error: %1").arg(site.error));
    if (!site.checkState.isEmpty()) {
        QString check = QObject::tr("Last check: %1").arg(site.checkState);
        // The check line grows piece by piece; a check with status 404 and a captcha reads "Last
        // check: <state> (HTTP 404), captcha".
        if (site.checkHttpStatus)
            check += QStringLiteral(" (HTTP %1)").arg(*site.checkHttpStatus);
        if (site.checkCaptcha)
            check += QObject::tr(", captcha");
        if (site.checkChanged.value_or(false))
            check += QObject::tr(", the form changed since the check before");
        lines.append(check);
    }
    if (!site.note.isEmpty())
        lines.append(QObject::tr("Note: %1").arg(site.note));
    // Page titles and notes are shown as written, never as markup.
    for (QString &line : lines)
        line = line.toHtmlEscaped();
    // Escaping happens before the join, so the only markup is the <br> tags and this paragraph;
    // pre-wrap keeps a note's own spaces and line breaks.
    return QStringLiteral("<p style=\"white-space:pre-wrap\">%1</p>").arg(lines.join(QStringLiteral("<br>")));
}
// Runs a function once, after the window was first exposed (and painted).
class FirstExposure : public QObject
{
public:
    // The filter is a child of the window, so it is deleted along with the window.
    FirstExposure(QWindow *window, std::function<void()> run)
        : QObject(window)
        , m_run(std::move(run))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Expose also arrives when the window is hidden, and then isExposed() is false. Emptying
        // m_run through std::exchange makes the function run only once, and the zero-delay timer
        // lets the first paint finish before it starts.
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed() && m_run) {
            QTimer::singleShot(0, this, std::exchange(m_run, {}));
        }
        // Returning false lets the window handle the expose as usual.
        return false;
    }

private:
    std::function<void()> m_run;
};

// Shows the tool tip a function gives for the point under the mouse.
class ToolTipSource : public QObject
{
public:
    ToolTipSource(QObject *parent, std::function<QString(const QPoint &)> text)
        : QObject(parent)
        , m_text(std::move(text))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ToolTip)
            return false;
        auto *help = static_cast<QHelpEvent *>(event);
        // The position is in the watched widget's coordinates. An empty text hides any tool tip
        // already shown.
        const QString text = m_text(help->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, qobject_cast<QWidget *>(watched));
        // The event is consumed either way, so the widget's own tool tip handling never runs.
        return true;
    }

private:
    std::function<QString(const QPoint &)> m_text;
};
} // namespace

// Creates and opens the ledger and the recorder, and wires the ledger to the site list, the start
// page, the context menu and two actions. It uses m_tabs and SiteListBox, so both must exist
// before this runs.
void TfrmBrwMain::setupLedger()
{
    m_ledger = new Ledger(Ledger::defaultPath(), Ledger::Access::ReadWrite, this);
    // Shown once the window is up, one message each.
    connect(m_ledger, &Ledger::problem, this,
            [](const QString &text) { QTimer::singleShot(0, [text] { messages().error(text); }); });
    connect(m_ledger, &Ledger::recovered, this,
            [](const QString &text) { QTimer::singleShot(0, [text] { messages().inform(text); }); });
    m_ledger->open();
    // Reading the whole ledger (its check for damage, the site list's
    // states) waits until the window has been shown.
    winId();
    windowHandle()->installEventFilter(new FirstExposure(windowHandle(), [this] {
        m_ledger->verify();
        // m_ledgerReady must be set before refreshSiteRows, which draws no icons while it is
        // false.
        m_ledgerReady = true;
        refreshSiteRows();
    }));
    m_recorder = new LedgerRecorder(m_ledger, m_tabs, this);
    connect(m_ledger, &Ledger::siteChanged, this, [this](const QString &key) {
        for (int row = 0; row < m_sites.size(); ++row) {
            // Every row whose caption has the changed key is refreshed; more than one row can
            // share a key.
            if (ledgerSiteKey(m_sites[row].caption) == key)
                refreshSiteRow(row);
        }
    });

    // The start page and its commands.
    m_appScheme = new AppSchemeHandler(
        [this](const QString &path) -> QByteArray {
            // Only the "start" path produces a page; any other path gets an empty answer.
            if (path != u"start")
                return {};
            // The page's links are command URLs of this same handler, with a state query only when
            // a state is given.
            return startPageHtml(FeedInfo_, m_ledger->counts(), [this](const QString &command, const QString &state) {
                QUrlQuery query;
                if (!state.isEmpty())
                    query.addQueryItem(QStringLiteral("state"), state);
                return m_appScheme->commandUrl(command, query);
            });
        },
        [this](const QString &path, const QUrlQuery &query) {
            // Only the "next" and "report" commands do anything; other paths are ignored.
            if (path == u"next")
                NextSiteToDo();
            else if (path == u"report")
                ShowSubmissionReport(query.queryItemValue(QStringLiteral("state")));
        },
        this);
    webprofile::whenProfileReady(m_appScheme, [handler = m_appScheme](QWebEngineProfile *profile) {
        handler->install(profile);
    });

    // Tool tips are read from the ledger when asked for.
    SiteListBox->viewport()->installEventFilter(new ToolTipSource(
        SiteListBox, [this](const QPoint &pos) { return siteToolTip(SiteListBox->row(SiteListBox->itemAt(pos))); }));

    SiteListBox->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SiteListBox, &QListWidget::customContextMenuRequested, this, &TfrmBrwMain::siteListContextMenu);

    auto *next = new QAction(QStringLiteral("Next site to do"), this);
    next->setObjectName(QStringLiteral("actNextSite"));
    // F4 is left free by the key table (function keys F2, F3 and F6 to F12
    // open hot URLs, F5 refreshes).
    next->setShortcut(QKeySequence(Qt::Key_F4));
    // Together with addAction below, this lets F4 work anywhere in this window, not just while the
    // menu is open.
    next->setShortcutContext(Qt::WindowShortcut);
    connect(next, &QAction::triggered, this, [this] { NextSiteToDo(); });
    QWidget::addAction(next);
    // m_actions is keyed by object name.
    m_actions.insert(next->objectName(), next);
    auto *report = new QAction(QStringLiteral("Submission report..."), this);
    report->setObjectName(QStringLiteral("actSubmissionReport"));
    connect(report, &QAction::triggered, this, [this] { ShowSubmissionReport(); });
    m_actions.insert(report->objectName(), report);
    mnuSubmission->addSeparator();
    mnuSubmission->addAction(next);
    mnuSubmission->addAction(report);
}

void TfrmBrwMain::refreshSiteRows()
{
    // The recorder gets the site list even before the ledger is ready.
    if (m_recorder)
        m_recorder->setSites(m_sites);
    if (!m_ledger || !m_ledgerReady)
        return;
    QStringList addresses;
    for (const SiteEntry &entry : std::as_const(m_sites))
        addresses.append(entry.caption);
    const QStringList &keys = m_recorder->siteKeys();
    // The ledger's site list is brought in line with the window's captions and keys before states
    // are read.
    m_ledger->syncSiteList(addresses, keys);
    const QHash<QString, LedgerSiteState> states = m_ledger->siteStates();
    // The loop stops at the shorter of the key list and the list widget.
    for (int row = 0; row < keys.size() && row < SiteListBox->count(); ++row) {
        // A site without a state in the ledger is shown as New and unchanged.
        const LedgerSiteState site = states.value(keys[row], LedgerSiteState{ledgerstate::New, false});
        QListWidgetItem *item = SiteListBox->item(row);
        item->setIcon(stateIcon(site.state, site.formChanged));
        item->setData(Qt::UserRole, site.state);
    }
}

void TfrmBrwMain::refreshSiteRow(int row)
{
    if (!m_ledger || row < 0 || row >= m_sites.size() || row >= SiteListBox->count())
        return;
    // A site missing from the ledger gives a default LedgerSite. This path does not wait for
    // m_ledgerReady.
    const LedgerSite site = m_ledger->site(m_sites[row].caption).value_or(LedgerSite{});
    QListWidgetItem *item = SiteListBox->item(row);
    item->setIcon(stateIcon(site.state, site.checkChanged.value_or(false)));
    item->setData(Qt::UserRole, site.state);
}

QString TfrmBrwMain::siteToolTip(int row) const
{
    if (!m_ledger || row < 0 || row >= m_sites.size())
        return {};
    // The tool tip is read fresh from the ledger each time, so it is never stale.
    return toolTipText(m_ledger->site(m_sites[row].caption).value_or(LedgerSite{}));
}

void TfrmBrwMain::siteListContextMenu(const QPoint &pos)
{
    QListWidgetItem *item = SiteListBox->itemAt(pos);
    if (!item)
        return;
    // The row is captured when the menu opens, and the menu's actions act on that row.
    const int row = SiteListBox->row(item);
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("popSiteList"));
    // WA_DeleteOnClose together with popup() frees the menu once it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Mark as listed"), this, [this, row] { MarkSite(row, ledgerstate::Listed); });
    menu->addAction(QStringLiteral("Mark as skipped"), this, [this, row] { MarkSite(row, ledgerstate::Skipped); });
    menu->addAction(QStringLiteral("Reset"), this, [this, row] { MarkSite(row, ledgerstate::New); });
    menu->addAction(QStringLiteral("Note..."), this, [this, row] { EditSiteNote(row); });
    // The position from customContextMenuRequested is in the viewport's coordinates, so the
    // viewport maps it to the screen.
    menu->popup(SiteListBox->viewport()->mapToGlobal(pos));
}

void TfrmBrwMain::MarkSite(int row, const QString &mark)
{
    if (!m_ledger || row < 0 || row >= m_sites.size())
        return;
    const QString site = m_sites[row].caption;
    // Only the three marks below do anything; any other string is ignored.
    if (mark == ledgerstate::Listed)
        m_ledger->markListed(site);
    else if (mark == ledgerstate::Skipped)
        m_ledger->markSkipped(site);
    else if (mark == ledgerstate::New)
        m_ledger->reset(site);
}

void TfrmBrwMain::EditSiteNote(int row)
{
    if (!m_ledger || row < 0 || row >= m_sites.size())
        return;
    // The caption is captured rather than the row, so the note goes to the same site even if the
    // list is reloaded while the dialog is open.
    const QString site = m_sites[row].caption;
    auto *dialog = new QInputDialog(this);
    dialog->setObjectName(QStringLiteral("dlgSiteNote"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Note"));
    dialog->setLabelText(site);
    dialog->setOption(QInputDialog::UsePlainTextEditForTextInput);
    dialog->setTextValue(m_ledger->site(site).value_or(LedgerSite{}).note);
    connect(dialog, &QInputDialog::textValueSelected, this, [this, site](const QString &text) {
        // The note is saved trimmed, and only when the dialog is accepted.
        if (m_ledger)
            m_ledger->setNote(site, text.trimmed());
    });
    // open() shows the dialog without blocking this method.
    dialog->open();
}

void TfrmBrwMain::OpenSite(const QString &site)
{
    // Comparing ledger keys finds the list entry for any spelling with the same key and opens its
    // stored address; a site not in the list is opened as an address, with itself as the caption.
    const QString key = ledgerSiteKey(site);
    for (const SiteEntry &entry : std::as_const(m_sites)) {
        if (ledgerSiteKey(entry.caption) == key) {
            m_tabs->OpenUrl(entry.address, entry.caption);
            return;
        }
    }
    m_tabs->OpenUrl(site, site);
}

QString TfrmBrwMain::NextSiteToDo()
{
    if (!m_ledger)
        return {};
    const QHash<QString, LedgerSiteState> states = m_ledger->siteStates();
    const QStringList &keys = m_recorder->siteKeys();
    // Rows are taken in list order. The first one that is still to do and not already open in a
    // tab is opened, and its caption is returned.
    for (int row = 0; row < m_sites.size() && row < keys.size(); ++row) {
        // A site without a state in the ledger counts as New.
        const QString state = states.value(keys[row], LedgerSiteState{ledgerstate::New, false}).state;
        if (!ledgerstate::isToDo(state) || m_recorder->hasTabFor(m_sites[row].caption))
            continue;
        OpenSite(m_sites[row].caption);
        return m_sites[row].caption;
    }
    messages().inform(QStringLiteral("Every site of the list has been done, or is open in a tab."));
    // An empty result means nothing was opened.
    return {};
}

LedgerReportWindow *TfrmBrwMain::ShowSubmissionReport(const QString &state)
{
    if (!m_ledger)
        return nullptr;
    // The report window is created once and reused, with its signals connected only at creation.
    if (!m_report) {
        m_report = new LedgerReportWindow(m_ledger, this);
        connect(m_report, &LedgerReportWindow::openSiteRequested, this, &TfrmBrwMain::OpenSite);
        connect(m_report, &LedgerReportWindow::openFileRequested, this, [this](const QString &path) { OpenUrl(path); });
    }
    // The filter is set and the contents refreshed on every call, before the window is brought to
    // the front.
    m_report->setStateFilter(state);
    m_report->refresh();
    m_report->show();
    m_report->raise();
    m_report->activateWindow();
    return m_report;
}
