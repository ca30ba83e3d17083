/*
 * Runs the ping window in two phases. First FeedCheck reads the feed to learn its name, site and
 * WebSub hub. Then PingEngine gets the service list and the resulting target, and each service's
 * state is mirrored into one tree row. m_checking marks the feed-check phase and the engine's own
 * running flag marks the ping phase; isRunning is true during either. Service rows come first in
 * file order, and the hub, when there is one, is appended as the last row, which is how
 * showService maps an engine index to a row. A run ends in finishRun, reached from the engine's
 * finished signal or directly when Cancel comes during the feed check.
 */
#include "submit/ping/pingform.h"

#include "core/messages.h"
#include "submit/ping/pingservers.h"
#include "submit/ping/pingtarget.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Column order of the tree's header labels; showService and finishRun address cells by these
// values.
enum Column { ServiceColumn, ResultColumn, MessageColumn };
} // namespace

// The feed check and the engine are children of the window, so they are deleted with it; the
// engine is given no network manager and so makes its own.
PingForm::PingForm(std::function<FeedInfo()> feedInfo, std::function<QString()> serversPath, PingHistory *history,
                   PingClock clock, QWidget *parent)
    : QDialog(parent)
    , m_feedInfo(std::move(feedInfo))
    , m_serversPath(std::move(serversPath))
    , m_check(new FeedCheck(nullptr, this))
    , m_engine(new PingEngine(history, std::move(clock), nullptr, this))
{
    setObjectName(QStringLiteral("PingForm"));
    setWindowTitle(QStringLiteral("Ping update services"));
    resize(640, 360);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("LblPingStatus"));
    m_status->setWordWrap(true);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("ServiceList"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("Service"), QStringLiteral("Result"), QStringLiteral("Message")});
    m_list->header()->setSectionResizeMode(ServiceColumn, QHeaderView::Interactive);
    m_list->header()->resizeSection(ServiceColumn, 260);
    m_list->header()->resizeSection(ResultColumn, 80);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar"));
    // A 0..1 range with value 0 shows an empty bar until a run sets the real range; a 0..0 range
    // would make Qt draw a busy indicator instead.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_again = new QPushButton(QStringLiteral("Ping &again"), this);
    m_again->setObjectName(QStringLiteral("BtnPingAgain"));
    m_again->setToolTip(QStringLiteral("Ping every service now, also those pinged less than 30 minutes ago"));
    // Without auto-default, a button that merely has focus is not pressed by Enter.
    m_again->setAutoDefault(false);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("BtnCancel"));
    m_cancel->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_progress, 1);
    buttons->addWidget(m_again);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);

    // Ping again always forces, so services inside the 30-minute quiet period are pinged too.
    connect(m_again, &QPushButton::clicked, this, [this] { startRun(true); });
    // One button acts as Cancel during a run and as Close otherwise; setRunning swaps its label to
    // match.
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (isRunning())
            cancelRun();
        else
            QDialog::reject();
    });
    connect(m_check, &FeedCheck::finished, this, &PingForm::onFeedChecked);
    connect(m_engine, &PingEngine::serviceChanged, this, &PingForm::showService);
    connect(m_engine, &PingEngine::progress, this, [this](int done, int total) {
        // qMax keeps the range at least 0..1 when the total is zero, so the bar never turns into a
        // busy indicator.
        m_progress->setRange(0, qMax(1, total));
        m_progress->setValue(done);
    });
    connect(m_engine, &PingEngine::finished, this, &PingForm::finishRun);
    // Starts in the idle look: Ping again enabled and the button reading Close.
    setRunning(false);
}

PingForm::~PingForm() = default;

void PingForm::setTimeout(std::chrono::milliseconds timeout)
{
    // Kept here as well because startRun gives the feed check the same timeout as the pings.
    m_timeout = timeout;
    m_engine->setTimeout(timeout);
}

bool PingForm::isRunning() const
{
    return m_checking || m_engine->isRunning();
}

void PingForm::startRun(bool force)
{
    // The window is shown even when the call returns early below, so the status message can be
    // seen.
    if (!isVisible())
        open();
    if (isRunning())
        return;
    m_feed = m_feedInfo();
    const QString feedUrl = m_feed.Url.trimmed();
    if (feedUrl.isEmpty() || feedUrl == QLatin1String("http://")) {
        m_status->setText(QStringLiteral("No feed URL is set: enter it with RSS > RSS feeds... first."));
        return;
    }
    const QString path = m_serversPath();
    // An unreadable list stops before any row is built; an empty but readable list goes on, and
    // then only the hub can be pinged.
    const std::optional<QStringList> services = readPingServers(path);
    if (!services) {
        m_status->setText(QStringLiteral("%1 cannot be read.").arg(QDir::toNativeSeparators(path)));
        return;
    }
    m_services = *services;
    m_force = force;

    m_list->clear();
    for (const QString &service : m_services)
        new QTreeWidgetItem(m_list, {service, QStringLiteral("waiting"), QString()});
    // Provisional range for the services alone; the engine's progress signal replaces it once a
    // hub may have been added.
    m_progress->setRange(0, qMax(1, int(m_services.size())));
    m_progress->setValue(0);
    m_status->setText(QStringLiteral("Reading the feed %1 ...").arg(feedUrl));
    setRunning(true);
    // Set before either branch below, because onFeedChecked ignores any result while this is
    // false.
    m_checking = true;
    const QUrl url = feedUrlFromUserInput(feedUrl);
    if (url.isValid()) {
        m_check->check(url, m_timeout);
    } else {
        // An address the feed check cannot take is treated as a failed fetch, so the services are
        // still pinged, just without a hub.
        FeedCheckResult none;
        none.fetch.error = QStringLiteral("Not an http or https address: %1").arg(feedUrl);
        onFeedChecked(none);
    }
}

void PingForm::onFeedChecked(const FeedCheckResult &result)
{
    // A result that arrives after cancelRun, or a second result for the same run, is dropped.
    if (!m_checking)
        return;
    m_checking = false;
    const PingTarget target = pingTargetFor(m_feed, result.fetch.fetched ? &result.document : nullptr);
    QString status = QStringLiteral("Pinging as \"%1\" (%2)").arg(target.name, target.site);
    if (!result.fetch.fetched)
        status += QStringLiteral("; the feed could not be read (%1), so its hub is not known").arg(result.fetch.error);
    m_status->setText(status);
    // The hub row is appended only after start, once the engine knows whether the target has a
    // hub; it has to follow every service row to match showService's mapping.
    m_engine->start(m_services, target, m_force);
    if (m_engine->hub())
        new QTreeWidgetItem(m_list, {m_engine->hub()->url + QStringLiteral(" (WebSub hub)"), QStringLiteral("waiting"), QString()});
    // Refreshes every row from the engine's state right after start, so the rows agree with it
    // from the first moment.
    for (int i = 0; i < m_engine->services().size(); ++i)
        showService(i);
    if (m_engine->hub())
        showService(-1);
}

void PingForm::showService(int index)
{
    // Index -1 is the hub and maps to the row just after the last service row; with 5 services the
    // hub is row 5. An empty hub or a row that does not exist yet returns early.
    const std::optional<PingServiceResult> r = index < 0 ? m_engine->hub() : m_engine->services().value(index);
    QTreeWidgetItem *item = m_list->topLevelItem(index < 0 ? int(m_engine->services().size()) : index);
    if (!r || !item)
        return;
    item->setText(ResultColumn, pingStateName(r->state));
    item->setText(MessageColumn, r->message);
    item->setToolTip(MessageColumn, r->message);
}

void PingForm::cancelRun()
{
    if (m_checking) {
        m_checking = false;
        {
            // Blocking signals while aborting keeps the check's finished signal from reaching
            // onFeedChecked, a second guard beside m_checking.
            const QSignalBlocker blocker(m_check);
            m_check->abort();
        }
        // Nothing was pinged yet and the hub row is not added before the check ends, so every
        // existing row is a service marked cancelled.
        for (int i = 0; i < m_list->topLevelItemCount(); ++i)
            m_list->topLevelItem(i)->setText(ResultColumn, pingStateName(PingState::Cancelled));
        finishRun();
        return;
    }
    m_engine->cancel(); // finished() follows
}

void PingForm::finishRun()
{
    // Groups rows by the text in their result cell; QMap orders the keys alphabetically, so 3 ok
    // rows and 1 timeout row read Done: 3 ok, 1 timeout.
    QMap<QString, int> counts;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        ++counts[m_list->topLevelItem(i)->text(ResultColumn)];
    QStringList parts;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        parts.append(QStringLiteral("%1 %2").arg(it.value()).arg(it.key()));
    m_status->setText(QStringLiteral("Done: %1.").arg(parts.join(QStringLiteral(", "))));
    setRunning(false);
    emit runFinished();
}

void PingForm::setRunning(bool running)
{
    m_again->setEnabled(!running);
    m_cancel->setText(running ? QStringLiteral("Cancel") : QStringLiteral("Close"));
}

void PingForm::reject()
{
    // Esc or the close box during a run cancels it first.
    if (isRunning())
        cancelRun();
    // Closes the window in both cases; a run in progress is cancelled first so its pings are
    // aborted rather than left going behind a closed window.
    QDialog::reject();
}
