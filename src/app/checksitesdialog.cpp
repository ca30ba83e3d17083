/*
 * Runs a SiteChecker over a fixed address list in a non-modal dialog and records each result in
 * the ledger as it arrives. A site's start moves the counter and the address label; a site's
 * result is recorded, advances the bar and is re-emitted. The checker's finished signal hides the
 * dialog and emits checkFinished.
 */
#include "app/checksitesdialog.h"

#include "submit/check/checkledger.h"
#include "submit/check/sitechecker.h"
#include "submit/ledger/ledger.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Pages loading at once: quick enough, and light on a small machine while
// the user browses.
constexpr int kJobs = 4;
} // namespace

CheckSitesDialog::CheckSitesDialog(QStringList addresses, const FeedInfo &feed, Ledger *ledger, QWidget *parent)
    : QDialog(parent)
    , m_addresses(std::move(addresses))
    , m_feed(feed)
    , m_ledger(ledger)
    , m_checker(new SiteChecker(this))
{
    setObjectName(QStringLiteral("CheckSitesDialog"));
    setWindowTitle(tr("Check all sites"));
    // The user keeps browsing while the sites are checked.
    setModal(false);
    setWindowModality(Qt::NonModal);

    m_counter = new QLabel(this);
    m_counter->setObjectName(QStringLiteral("lblCounter"));
    m_address = new QLabel(this);
    m_address->setObjectName(QStringLiteral("lblAddress"));
    m_address->setTextFormat(Qt::PlainText);
    m_address->setMinimumWidth(420);
    m_bar = new QProgressBar(this);
    // The bar counts recorded results, while the counter label counts started sites, so the two
    // can differ by up to kJobs sites in flight.
    m_bar->setRange(0, int(m_addresses.size()));
    m_bar->setValue(0);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    m_cancel = buttons->button(QDialogButtonBox::Cancel);
    m_cancel->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::rejected, this, &CheckSitesDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_counter);
    layout->addWidget(m_address);
    layout->addWidget(m_bar);
    layout->addWidget(buttons);

    m_checker->setJobs(kJobs);
    connect(m_checker, &SiteChecker::siteStarted, this, &CheckSitesDialog::onSiteStarted);
    connect(m_checker, &SiteChecker::siteChecked, this, &CheckSitesDialog::onSiteChecked);
    // Fires after the last site and after a cancel alike; the flag says which of the two it was.
    connect(m_checker, &SiteChecker::finished, this, [this](bool cancelled) {
        hide();
        emit checkFinished(cancelled);
    });
    updateProgress();
}

CheckSitesDialog::~CheckSitesDialog() = default;

void CheckSitesDialog::start()
{
    SiteCheckOptions options;
    // The timeout is read here, so a setTimeoutMs() call made after start() does not affect this
    // run.
    options.timeoutMs = m_timeoutMs;
    options.feed = m_feed;
    m_checker->setOptions(options);
    m_current = 0;
    m_recorded = 0;
    updateProgress();
    show();
    m_checker->start(m_addresses);
}

bool CheckSitesDialog::isRunning() const
{
    return m_checker->isRunning();
}

void CheckSitesDialog::reject()
{
    // Results found so far are in the ledger already.
    if (m_checker->isRunning())
        m_checker->cancel();
    QDialog::reject();
}

void CheckSitesDialog::onSiteStarted(int index, const QString &address)
{
    // The checker counts from 0 and the label counts from 1, e.g. index 0 is shown as site 1.
    m_current = index + 1;
    m_address->setText(address);
    updateProgress();
}

void CheckSitesDialog::onSiteChecked(int, const SiteCheckResult &result)
{
    // A copy, because recordSiteCheck() fills in the result, and the filled copy with its
    // `changed` flag is what siteRecorded carries.
    SiteCheckResult recorded = result;
    // m_ledger is a QPointer, so a destroyed ledger reads as null and is skipped, while the bar
    // still advances.
    if (m_ledger)
        recordSiteCheck(*m_ledger, recorded);
    ++m_recorded;
    m_bar->setValue(m_recorded);
    emit siteRecorded(recorded);
}

void CheckSitesDialog::updateProgress()
{
    // qMax keeps the label from showing site 0 before the first start: with 5 sites it reads "1 of
    // 5" at once.
    m_counter->setText(tr("Checking site %1 of %2").arg(qMax(1, m_current)).arg(m_addresses.size()));
}
