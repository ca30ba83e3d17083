// Records the user's work on the directory sites in the ledger: which site a
// tab works for, and what its pages did (opened, filled, login, submitted,
// failed).
#pragma once

#include "submit/sitelist.h"

#include <QObject>
#include <QString>
#include <QUrl>

class Ledger;
class TabManager;
class TzkEmbeddedWb;
struct PageRunResult;

class LedgerRecorder : public QObject
{
    Q_OBJECT
public:
    LedgerRecorder(Ledger *ledger, TabManager *tabs, QObject *parent = nullptr);

    void setSites(const QList<SiteEntry> &sites);
    // Each site's ledger key, in list order.
    const QStringList &siteKeys() const { return m_keys; }

    // The site (as the ledger names it) a control works for at `url`: the
    // one it was opened for, or else the one site whose host is the page's
    // host; empty when none.
    QString siteFor(const TzkEmbeddedWb *browser, const QUrl &url) const;
    // Whether an open tab works for `site`.
    bool hasTabFor(const QString &site) const;

    // What a page run on `browser` did ("": the fill, "login", "submit").
    void pageRun(TzkEmbeddedWb *browser, const QString &mode, const PageRunResult &run);

signals:
    // A page run was looked at; `site` is the site it counted for (empty:
    // none, nothing was recorded).
    void pageRunSeen(TzkEmbeddedWb *browser, const QString &site);

private:
    void documentCompleted(TzkEmbeddedWb *browser);
    void navigateFailed(TzkEmbeddedWb *browser, const QUrl &url, const QString &errorText);
    QString saveAnswerCopy(TzkEmbeddedWb *browser);

    Ledger *m_ledger;
    TabManager *m_tabs;
    QList<SiteEntry> m_sites;
    QStringList m_hosts; // each site's host, in lower case
    QStringList m_keys;  // each site's ledger key
};
