// "Ping update services": lists every ping service of pingservers.dat and
// the feed's WebSub hub with its result as the pings come back, with a
// progress bar and Cancel. "Ping again" pings also the services that the
// 30-minute rule skipped: the user asked explicitly.
#pragma once

#include "submit/feed/feedcheck.h"
#include "submit/feedinfo.h"
#include "submit/ping/pingengine.h"

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;

class PingForm : public QDialog
{
    Q_OBJECT
public:
    // `feedInfo` gives the current feed information, `serversPath` the
    // pingservers.dat to read; `history` must outlive the window.
    PingForm(std::function<FeedInfo()> feedInfo, std::function<QString()> serversPath, PingHistory *history,
             PingClock clock, QWidget *parent = nullptr);
    ~PingForm() override;

    // Shows the window and starts a run (`force`: the 30-minute rule is
    // ignored). A run already going on is left alone.
    void startRun(bool force = false);
    bool isRunning() const;

    void setTimeout(std::chrono::milliseconds timeout);

    const PingEngine &engine() const { return *m_engine; }

signals:
    void runFinished();

public slots:
    void reject() override;

private:
    void onFeedChecked(const FeedCheckResult &result);
    void showService(int index);
    void cancelRun();
    void finishRun();
    void setRunning(bool running);

    std::function<FeedInfo()> m_feedInfo;
    std::function<QString()> m_serversPath;
    FeedCheck *m_check;
    PingEngine *m_engine;
    QLabel *m_status;
    QTreeWidget *m_list;
    QProgressBar *m_progress;
    QPushButton *m_again;
    QPushButton *m_cancel;
    FeedInfo m_feed;
    QStringList m_services;
    bool m_force = false;
    bool m_checking = false;
    std::chrono::milliseconds m_timeout = PingEngine::DefaultTimeout;
};
