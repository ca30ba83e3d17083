// The browser control every tab shows pages through: a web view with the
// navigation operations and events the rest of the program relies on, and
// the page commands (save, print, page setup, properties, copy, select all,
// find).
#pragma once

#include <QPageLayout>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>

class FindBar;
class QPrinter;

// Command numbers of CommandStateChange.
enum BrowserCommand { CSC_NAVIGATEFORWARD = 1, CSC_NAVIGATEBACK = 2 };

class TEmbeddedWB : public QWebEngineView
{
    Q_OBJECT
public:
    explicit TEmbeddedWB(QWidget *parent = nullptr);
    ~TEmbeddedWB() override;

    // Starts loading `address` (a web address, "about:" page or local path).
    void Navigate2(const QString &address);
    void GoBack();
    void GoForward();
    void Refresh();
    void Stop();

    QString LocationURL() const;
    QString LocationName() const;
    // True from the start of a load until it finishes.
    bool Busy() const { return m_busy; }
    // The page once a document exists; nullptr before the first one.
    QWebEnginePage *Document() const;

    // Page commands; each does nothing without a document.
    void SaveAs();
    void Print();
    void PageSetup();
    void Properties();
    void Copy();
    void SelectAll();
    void Find();

    FindBar *findBar() const { return m_findBar; }

    // The page layout every print uses, as last chosen in Page Setup; shared
    // by all controls like the printer settings of one program.
    static QPageLayout printLayout();
    static void setPrintLayout(const QPageLayout &layout);

signals:
    // Every navigation, frames included, before it starts; set *cancel to stop it.
    void BeforeNavigate2(const QUrl &url, bool isMainFrame, bool *cancel);
    // A navigation the page itself started (a followed link).
    void TranslateUrl(const QUrl &url);
    // The page asks for a new window: put the control that takes it into
    // *ppDisp, or set *cancel.
    void NewWindow2(TEmbeddedWB **ppDisp, bool *cancel);
    // The main document finished loading.
    void DocumentComplete();
    // The main document could not be loaded (not for a load that was stopped).
    void NavigateError(const QUrl &url, const QString &errorText);
    void TitleChange(const QString &text);
    // The text of the status line: the address of the hovered link.
    void StatusTextChange(const QString &text);
    // progressMax 0 when loading is done.
    void ProgressChange(int progress, int progressMax);
    // command: CSC_NAVIGATEFORWARD or CSC_NAVIGATEBACK.
    void CommandStateChange(int command, bool enable);
    // The page called window.close().
    void WindowCloseRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class Page;
    friend class Page;

    bool acceptNavigation(const QUrl &url, QWebEnginePage::NavigationType type, bool isMainFrame);
    QWebEnginePage *newWindowPage();
    void reportCommandState();
    void placeFindBar();
    QPrinter *printer();

    Page *m_page;
    bool m_busy = false;
    bool m_hasDocument = false;
    bool m_printing = false;
    FindBar *m_findBar = nullptr;
    std::unique_ptr<QPrinter> m_printer;
};
