// The "Update RSS sites" dialog: each time it is shown and has become the
// active window it fetches the published site list once, compares its
// version with the local list's and replaces the local list when the
// published one is newer. The run is a small state machine driven by the
// network reply and a deadline timer, so the dialog (and its Cancel button)
// stays responsive without a nested event loop.
#pragma once

#include <QByteArray>
#include <QDialog>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <functional>

class QLabel;
class QNetworkAccessManager;
class QNetworkReply;
class QProgressBar;
class QPushButton;
class QTimer;

class TUpdateForm : public QDialog
{
    Q_OBJECT
public:
    // How long the run waits for the published list.
    static constexpr std::chrono::milliseconds DownloadWait{59000};

    // siteListPath: the local list (current directory + "/rsssites.dat");
    // downloadUrl: where the published list is; closeMainWindow: ends the
    // program after a successful update.
    TUpdateForm(QWidget *parent, std::function<QString()> siteListPath,
                std::function<QUrl()> downloadUrl, std::function<void()> closeMainWindow);
    ~TUpdateForm() override;

    // For tests: a shorter wait than DownloadWait.
    void setDownloadWait(std::chrono::milliseconds wait) { m_downloadWait = wait; }

    // True from the start of a run until its result has been shown.
    bool isRunning() const { return m_state != State::Idle; }

    void Button1Click();

public slots:
    void reject() override;

signals:
    // A run has ended (after its message); the dialog closes 100 ms later.
    void runFinished();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    enum class State { Idle, Preparing, Waiting, Checking };

    void FormActivate();
    void startRun();
    void onReadyRead();
    void onReplyFinished();
    void onDeadline();
    void endWait();
    void fail();
    void finish(const QString &message);
    void advance(int step);
    void stopDownload();
    void Timer1Timer();

    std::function<QString()> m_siteListPath;
    std::function<QUrl()> m_downloadUrl;
    std::function<void()> m_closeMainWindow;

    QLabel *m_label = nullptr;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_button = nullptr;
    QTimer *m_closeTimer = nullptr;
    QTimer *m_deadline = nullptr;
    QTimer *m_activationFallback = nullptr;
    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_reply;

    State m_state = State::Idle;
    bool m_runPending = false;
    bool m_cancel = false;
    bool m_timedOut = false;
    bool m_tooLarge = false;
    QByteArray m_localList;
    QByteArray m_published;
    std::chrono::milliseconds m_downloadWait = DownloadWait;
};
