// "Submission" > "Check all sites...": checks every site of the list in the
// background (the user keeps browsing meanwhile) and shows how far it is:
// site n of m, the current address, Cancel. Every result is recorded in the
// ledger as it comes, so a cancelled check keeps what it found; the site
// list's icons and tool tips follow the ledger.
#pragma once

#include "submit/check/sitecheck.h"
#include "submit/feedinfo.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>

class Ledger;
class QLabel;
class QProgressBar;
class QPushButton;
class SiteChecker;

class CheckSitesDialog : public QDialog
{
    Q_OBJECT
public:
    // `ledger` may be null (nothing is recorded then, nor once it is gone).
    CheckSitesDialog(QStringList addresses, const FeedInfo &feed, Ledger *ledger, QWidget *parent = nullptr);
    ~CheckSitesDialog() override;

    // Shows the dialog (not modal) and starts the check.
    void start();
    bool isRunning() const;
    int recordedCount() const { return m_recorded; }
    // Each site's time limit (30 s unless set before start()).
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }

signals:
    // A site's result, with `changed` set, after it was recorded.
    void siteRecorded(const SiteCheckResult &result);
    // The check ended: all sites checked, or cancelled.
    void checkFinished(bool cancelled);

protected:
    // Escape and the window's close button cancel, as the Cancel button does.
    void reject() override;

private:
    void onSiteStarted(int index, const QString &address);
    void onSiteChecked(int index, const SiteCheckResult &result);
    void updateProgress();

    QStringList m_addresses;
    FeedInfo m_feed;
    QPointer<Ledger> m_ledger;
    SiteChecker *m_checker;
    QLabel *m_counter;
    QLabel *m_address;
    QProgressBar *m_bar;
    QPushButton *m_cancel;
    int m_current = 0; // the site started last, from 1
    int m_recorded = 0;
    int m_timeoutMs = 30000;
};
