/*
 * Implements the update dialog's run as a state machine. Showing the dialog sets a pending run,
 * and activation or a 500 ms fallback calls FormActivate, which queues startRun. startRun reads
 * the local list, sends the GET and enters Waiting. Data, reply end, deadline and Cancel all
 * funnel into endWait, which moves to Checking so later triggers are ignored, then judges the
 * download and compares versions. Every outcome goes through finish(), which returns to Idle,
 * reports the message and starts the 100 ms close timer.
 */
#include "submit/update/updateform.h"

#include "core/messages.h"
#include "submit/update/sitelistupdate.h"

#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace {
// Redirects followed before the fetch counts as a redirect loop.
constexpr int MaxRedirects = 10;
// Should the window manager never activate the dialog, the run starts anyway.
constexpr int ActivationFallbackMs = 500;
} // namespace

// The three callbacks are called during each run, so the path, the address and the closing action
// are taken fresh every time.
TUpdateForm::TUpdateForm(QWidget *parent, std::function<QString()> siteListPath,
                         std::function<QUrl()> downloadUrl, std::function<void()> closeMainWindow)
    : QDialog(parent)
    , m_siteListPath(std::move(siteListPath))
    , m_downloadUrl(std::move(downloadUrl))
    , m_closeMainWindow(std::move(closeMainWindow))
{
    setObjectName(QStringLiteral("UpdateForm"));
    setWindowTitle(QStringLiteral("Update download sites "));
    setModal(true);
    setFixedSize(241, 102);

    m_label = new QLabel(QStringLiteral("Prepare for update..."), this);
    m_label->setObjectName(QStringLiteral("Label1"));
    m_label->setGeometry(13, 16, 215, 16);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setGeometry(14, 40, 206, 16);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);

    m_button = new QPushButton(QStringLiteral("Cancel"), this);
    m_button->setObjectName(QStringLiteral("Button1"));
    m_button->setGeometry(150, 66, 73, 23);
    // Without auto-default the button does not become the dialog's default, so Enter does not
    // press Cancel.
    m_button->setAutoDefault(false);
    connect(m_button, &QPushButton::clicked, this, &TUpdateForm::Button1Click);

    m_closeTimer = new QTimer(this);
    m_closeTimer->setObjectName(QStringLiteral("Timer1"));
    m_closeTimer->setSingleShot(true);
    m_closeTimer->setInterval(100);
    connect(m_closeTimer, &QTimer::timeout, this, &TUpdateForm::Timer1Timer);

    m_deadline = new QTimer(this);
    m_deadline->setSingleShot(true);
    m_deadline->setTimerType(Qt::PreciseTimer);
    connect(m_deadline, &QTimer::timeout, this, &TUpdateForm::onDeadline);

    m_activationFallback = new QTimer(this);
    m_activationFallback->setSingleShot(true);
    m_activationFallback->setInterval(ActivationFallbackMs);
    // FormActivate consumes m_runPending, so the fallback and a real activation together still
    // start only one run.
    connect(m_activationFallback, &QTimer::timeout, this, &TUpdateForm::FormActivate);

    m_network = new QNetworkAccessManager(this);
}

TUpdateForm::~TUpdateForm()
{
    // A reply still pending when the dialog is destroyed is aborted.
    if (m_reply)
        m_reply->abort();
}

void TUpdateForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The new showing starts from the beginning even before its run does.
    m_progress->setValue(0);
    m_label->setText(QStringLiteral("Prepare for update..."));
    // One pending run per showing; FormActivate clears it when it starts the run.
    m_runPending = true;
    if (isActiveWindow())
        FormActivate();
    else
        m_activationFallback->start();
}

void TUpdateForm::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TUpdateForm::FormActivate()
{
    // Nothing starts without a pending run, while another run is going on, or when the dialog is
    // hidden.
    if (!m_runPending || m_state != State::Idle || !isVisible())
        return;
    m_runPending = false;
    m_activationFallback->stop();
    // Out of the event handler: the run may show a message box.
    m_state = State::Preparing;
    // m_state becomes Preparing before the queued call, so isRunning() is already true and a
    // second activation in between is ignored.
    QMetaObject::invokeMethod(this, &TUpdateForm::startRun, Qt::QueuedConnection);
}

void TUpdateForm::startRun()
{
    m_cancel = false;
    m_timedOut = false;
    m_tooLarge = false;
    m_published.clear();
    m_localList.clear();
    m_progress->setValue(0);
    m_label->setText(QStringLiteral("Prepare for update..."));

    QFile local(m_siteListPath());
    if (!local.open(QIODevice::ReadOnly)) {
        fail();
        return;
    }
    // The local list is read up to one byte over the cap; an empty file or a read error ends the
    // run with the error message.
    m_localList = local.read(sitelistupdate::MaxListBytes + 1);
    if (local.error() != QFileDevice::NoError || m_localList.isEmpty()) {
        fail();
        return;
    }
    // Progress steps add up to the full bar on success: 10+10+10 before the wait, then 20, 20, 20
    // and 10.
    advance(10);

    m_label->setText(QStringLiteral("Conneting network..."));
    advance(10);

    QNetworkRequest request(m_downloadUrl());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(MaxRedirects);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &TUpdateForm::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &TUpdateForm::onReplyFinished);
    advance(10);

    m_state = State::Waiting;
    m_deadline->start(m_downloadWait);
}

void TUpdateForm::onReadyRead()
{
    // After endWait the state is Checking, so late readyRead calls are dropped; endWait reads what
    // is left itself.
    if (!m_reply || m_state != State::Waiting)
        return;
    m_published += m_reply->readAll();
    // The cap is checked after each whole chunk, and exceeding it ends the wait as a failure.
    if (m_published.size() > sitelistupdate::MaxListBytes) {
        m_tooLarge = true;
        endWait();
    }
}

void TUpdateForm::onReplyFinished()
{
    if (m_state == State::Waiting)
        endWait();
}

void TUpdateForm::onDeadline()
{
    if (m_state != State::Waiting)
        return;
    m_timedOut = true;
    endWait();
}

void TUpdateForm::Button1Click()
{
    m_cancel = true;
    // Only the wait listens to the flag; at any other moment the current
    // run goes on and the next run clears it.
    if (m_state == State::Waiting)
        endWait();
}

void TUpdateForm::endWait()
{
    // Switching to Checking first makes onReplyFinished, onDeadline and onReadyRead ignore any
    // signal that follows.
    m_state = State::Checking;
    m_deadline->stop();
    advance(20);

    if (m_cancel || m_timedOut || m_tooLarge) {
        stopDownload();
        fail();
        return;
    }
    QNetworkReply *reply = m_reply;
    // Only a finished reply is judged; anything else fails.
    if (!reply || !reply->isFinished()) {
        stopDownload();
        fail();
        return;
    }
    m_published += reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Schemes other than http or https skip the status check. Over HTTP, 404 fails; 204 passes
    // here, but its empty body then fails in compareLists.
    const bool httpOk = !reply->url().scheme().startsWith(QLatin1String("http"))
        || (status >= 200 && status < 300);
    const bool ok = reply->error() == QNetworkReply::NoError && httpOk
        && m_published.size() <= sitelistupdate::MaxListBytes;
    // The reply is released before the verdict on every path.
    stopDownload();
    if (!ok) {
        fail();
        return;
    }

    m_label->setText(QStringLiteral("Check the new version"));
    advance(20);

    switch (sitelistupdate::compareLists(m_localList, m_published)) {
    case sitelistupdate::Verdict::Failed:
        fail();
        return;
    case sitelistupdate::Verdict::UpToDate:
        finish(QStringLiteral("Current version is the lastest version."));
        return;
    case sitelistupdate::Verdict::Newer:
        break;
    }

    m_label->setText(QStringLiteral("Dowloading RSS sites..."));
    advance(20);
    // The error text is not asked for, so a write failure shows only the general error message.
    if (!sitelistupdate::replaceSiteList(m_siteListPath(), m_published)) {
        fail();
        return;
    }
    advance(10);
    m_published.clear();
    finish(QStringLiteral("Update completed! Please restart the program."));
    // Last, and through a copy: closing the main window ends the program and
    // may take this dialog with it.
    const std::function<void()> closeMainWindow = m_closeMainWindow;
    closeMainWindow();
}

void TUpdateForm::stopDownload()
{
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    disconnect(reply, nullptr, this, nullptr);
    // Detaching first keeps abort's finished signal from reaching onReplyFinished.
    if (!reply->isFinished())
        reply->abort();
    reply->deleteLater();
}

void TUpdateForm::fail()
{
    finish(QStringLiteral("Error in update!"));
}

void TUpdateForm::finish(const QString &message)
{
    m_deadline->stop();
    // Returning to Idle here is what lets reject and closeEvent close the dialog again.
    m_state = State::Idle;
    m_localList.clear();
    messages().inform(message);
    m_closeTimer->start();
    emit runFinished();
}

void TUpdateForm::advance(int step)
{
    // Clamped to the maximum: 90 plus 20 shows 100.
    m_progress->setValue(qMin(m_progress->maximum(), m_progress->value() + step));
}

void TUpdateForm::Timer1Timer()
{
    m_closeTimer->stop();
    // Calls the base reject directly, so closing never goes through the override's Cancel
    // handling.
    QDialog::reject();
}

void TUpdateForm::reject()
{
    // Esc or the close box during a run counts as Cancel: the run ends with
    // its message and the dialog then closes as after every run.
    if (isRunning()) {
        // The dialog stays open; finish() closes it through the close timer once the run has
        // reported.
        Button1Click();
        return;
    }
    QDialog::reject();
}

void TUpdateForm::closeEvent(QCloseEvent *event)
{
    if (isRunning()) {
        // Ignoring the event keeps the window open until the cancelled run has shown its message.
        event->ignore();
        Button1Click();
        return;
    }
    QDialog::closeEvent(event);
}
