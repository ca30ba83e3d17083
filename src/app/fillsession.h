// The last fill of one tab: its report on the tab's fill bar, the outlines of
// the written fields on the page, the focus on a captcha's text field, and
// "Undo fill". Lives as a child of the tab; a new page in the tab ends it.
#pragma once

#include "submit/fillreport.h"
#include "submit/memorydocument.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>

class QWebEnginePage;
class TzkWebTabSheet;
struct PageRunResult;

class FillSession : public QObject
{
    Q_OBJECT
public:
    // The session of `tab`, made on first use.
    static FillSession *of(TzkWebTabSheet *tab);

    // Before a fill or login run on the tab's page. A login's click loads
    // the answer page: its bar stays there (without the undo) until the
    // next page.
    void runStarting(bool login);
    // After a fill of the tab's page (`userAsked`: Fill Forms or Login; the
    // automatic fill shows the bar only when it has something to say).
    // `offerSmart`: the bar offers "Use smart filling" when the smart
    // matcher would have filled differently.
    void showFill(const PageRunResult &run, bool userAsked, bool offerSmart);
    // Puts back the values and check marks the last fill changed; the bar
    // and the outlines go; `then` follows once the page has them back. Does
    // nothing when there is nothing to undo (`then` follows at once).
    void undo(std::function<void()> then = {});
    bool canUndo() const { return !m_undo.isEmpty(); }
    const FillReport &report() const { return m_report; }

signals:
    void useSmartRequested();

private:
    explicit FillSession(TzkWebTabSheet *tab);
    QWebEnginePage *page() const;
    void end();
    void watch(QWebEnginePage *page);
    void pageLoadStarted();

    QPointer<TzkWebTabSheet> m_tab;
    QPointer<QWebEnginePage> m_page; // the page the fill was made on
    QMetaObject::Connection m_pageWatch;
    bool m_keepOverNextLoad = false; // a login's answer page keeps the bar
    FillReport m_report;
    QList<DocumentOp> m_undo;
};
