// A browser tab: the tab page (TzkWebTabSheet) with its browser control
// (TzkEmbeddedWb), status line and progress bar.
//
// A control is always created bare (no tab, no window) and finds its tab at
// its first navigation: that is how addresses and pop-up windows become tabs.
#pragma once

#include "browser/embeddedwb.h"

#include <QPointer>
#include <QWidget>

class FillBar;
class QLabel;
class QProgressBar;
class TabHost;
class TPage95Control;
class TzkWebTabSheet;

// The tab caption for `s`: cut or padded to `n` bytes of UTF-8. Shorter
// titles are padded with spaces; a cut that would split a character keeps the
// whole characters before it followed by ".".
QString FitCaption(const QString &s, int n);

// Percent shown for a progress report, or -1 when loading is done
// (progressMax 0 or less). Capped at 100.
int progressPercent(int progress, int progressMax);

class TzkEmbeddedWb : public TEmbeddedWB
{
    Q_OBJECT
public:
    // Created bare: no parent, no tab.
    explicit TzkEmbeddedWb(TabHost &host);

    // The tab page hosting this control; none until its first navigation.
    TzkWebTabSheet *Sheet() const { return m_sheet; }
    void setSheet(TzkWebTabSheet *sheet) { m_sheet = sheet; }
    // The directory site this control works for, for its whole life (empty:
    // none given; its pop-ups inherit it).
    QString WorkSite() const { return m_workSite; }
    void setWorkSite(const QString &site) { m_workSite = site; }

private:
    void onBeforeNavigate2(const QUrl &url, bool isMainFrame, bool *cancel);
    void onNewWindow2(TEmbeddedWB **ppDisp, bool *cancel);
    void onWindowCloseRequested();

    TabHost &m_host;
    QPointer<TzkWebTabSheet> m_sheet;
    QString m_workSite;
};

class TzkWebTabSheet : public QWidget
{
    Q_OBJECT
public:
    // The caller adds the new sheet to `pc`.
    TzkWebTabSheet(TPage95Control *pc, TabHost &host);
    ~TzkWebTabSheet() override;

    TzkEmbeddedWb *WebBrowser() const { return m_webBrowser; }
    QLabel *StatusPanel() const { return m_statusPanel; }
    // The fill bar above the page (hidden until a fill shows it).
    FillBar *fillBar() const { return m_fillBar; }
    QProgressBar *ProgressBar() const { return m_progressBar; }
    bool CanGoBack() const { return m_canGoBack; }
    bool CanGoForward() const { return m_canGoForward; }
    bool Busy() const { return m_busy; }
    bool NavigatedFromPage() const { return m_navigatedFromPage; }
    QString Title() const { return m_title; }
    // The tab's text: Title fitted to 20 bytes.
    QString caption() const { return m_caption; }

    // Hosts `browser` (nullptr: none); a browser hosted before is destroyed.
    void SetWebBrowser(TzkEmbeddedWb *browser);
    void Navigate(const QString &address);
    // Gives the keyboard focus to the page, once it has a document.
    void FocusPage();

    // Handles the hosted control's request for a new window.
    void handleNewWindow2(TEmbeddedWB **ppDisp, bool *cancel);

signals:
    // Busy, CanGoBack or CanGoForward changed.
    void stateChanged();
    // Title (and the caption) changed.
    void titleChanged(const QString &title);
    // A navigation of the main page committed: its address is now
    // `locationUrl` (the browser's LocationURL).
    void addressCommitted(const QString &locationUrl);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onProgressChange(int progress, int progressMax);
    void onCommandStateChange(int command, bool enable);
    void onTitleChange(const QString &text);
    void onStatusTextChange(const QString &text);
    void setCaption(const QString &caption);
    void placeProgressBar();

    QPointer<TPage95Control> m_pc;
    TabHost &m_host;
    TzkEmbeddedWb *m_webBrowser = nullptr;
    FillBar *m_fillBar;
    QLabel *m_statusPanel;
    QProgressBar *m_progressBar;
    bool m_canGoBack = false;
    bool m_canGoForward = false;
    bool m_busy = false;
    bool m_navigatedFromPage = false;
    QString m_title;
    QString m_caption;
};
