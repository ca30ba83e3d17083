/*
 * Implements the browser control and the tab sheet that shows it. A TzkEmbeddedWb starts bare; at
 * its first navigation it asks its TabHost for a new tab and attaches itself to it. It hands close
 * requests, finished documents and load errors to the host. A TzkWebTabSheet owns one such control
 * between a fill bar and a status line. It turns the control's progress, title, status text and
 * command-state events into its caption, progress bar and stateChanged/titleChanged signals. While
 * runningFlag() is clear, navigations are cancelled and pop-ups refused.
 */
#include "browser/zktabsheet.h"

#include "core/runningflag.h"
#include "browser/tabhost.h"
#include "core/textutil.h"
#include "ui/fillbar.h"
#include "ui/page95control.h"

#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {
constexpr int MaxTitleLength = 100;      // titles this long or longer are ignored
constexpr int MaxStatusTextLength = 255; // so are status texts this long
// Caption width in UTF-8 bytes, not characters.
constexpr int CaptionBytes = 20;
constexpr int StatusPanelHeight = 20;
} // namespace

// Pads or cuts to `n` UTF-8 bytes. "abc" with n = 5 gives "abc" plus two spaces, and "é" counts 2
// bytes, so it gets three. When the n-byte cut would split a character, only the whole characters
// are kept and "." is appended.
QString FitCaption(const QString &s, int n)
{
    const QByteArray bytes = s.toUtf8();
    if (bytes.size() < n)
        return s + QString(n - bytes.size(), u' ');
    const qsizetype whole = textutil::utf8SafePrefixLength(bytes, n);
    if (whole == n)
        return QString::fromUtf8(bytes.left(n));
    return QString::fromUtf8(bytes.left(whole)) + u'.';
}

// Returns -1 when there is no maximum, which the sheet takes as loading finished. Otherwise, 30 of
// 120 gives 25, and values above the maximum give 100. The 64-bit product keeps progress*100 from
// overflowing.
int progressPercent(int progress, int progressMax)
{
    if (progressMax <= 0)
        return -1;
    const qint64 percent = qint64(progress) * 100 / progressMax;
    return int(qMin<qint64>(percent, 100));
}

// ---------------------------------------------------------------------------

TzkEmbeddedWb::TzkEmbeddedWb(TabHost &host)
    : TEmbeddedWB(nullptr)
    , m_host(host)
{
    connect(this, &TEmbeddedWB::BeforeNavigate2, this, &TzkEmbeddedWb::onBeforeNavigate2);
    connect(this, &TEmbeddedWB::NewWindow2, this, &TzkEmbeddedWb::onNewWindow2);
    connect(this, &TEmbeddedWB::WindowCloseRequested, this, &TzkEmbeddedWb::onWindowCloseRequested);
    connect(this, &TEmbeddedWB::DocumentComplete, this, [this] { m_host.DocumentCompleted(this); });
    connect(this, &TEmbeddedWB::NavigateError, this,
            [this](const QUrl &url, const QString &errorText) { m_host.NavigateFailed(this, url, errorText); });
}

void TzkEmbeddedWb::onBeforeNavigate2(const QUrl &, bool, bool *cancel)
{
    if (!runningFlag()) {
        // All tabs are being closed: a page that starts navigating goes with
        // them, and an address opened meanwhile gets no tab.
        *cancel = true;
        if (m_sheet)
            m_host.RequestCloseTab(m_sheet);
        else
            m_host.ReleaseBareBrowser(this);
        return;
    }
    // First navigation of a bare control: the host's new tab becomes current, and SetWebBrowser
    // gives this control its sheet, so later navigations skip this step.
    if (!m_sheet) {
        TzkWebTabSheet *sheet = m_host.NewTab();
        sheet->SetWebBrowser(this);
    }
}

void TzkEmbeddedWb::onNewWindow2(TEmbeddedWB **ppDisp, bool *cancel)
{
    // A bare control has no sheet to host a pop-up, so the pop-up is refused.
    if (m_sheet)
        m_sheet->handleNewWindow2(ppDisp, cancel);
    else
        *cancel = true;
}

void TzkEmbeddedWb::onWindowCloseRequested()
{
    // Never closed inside the page's own event: the host closes the tab later.
    if (m_sheet)
        m_host.RequestCloseTab(m_sheet);
    else
        m_host.ReleaseBareBrowser(this);
}

// ---------------------------------------------------------------------------

TzkWebTabSheet::TzkWebTabSheet(TPage95Control *pc, TabHost &host)
    : QWidget(pc)
    , m_pc(pc)
    , m_host(host)
    , m_fillBar(new FillBar(this))
    , m_statusPanel(new QLabel(this))
    , m_progressBar(new QProgressBar(m_statusPanel))
{
    // The sheet's text uses the tab control's font.
    if (pc)
        setFont(pc->font());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The fill bar, the page (a stretch until there is one), the status line.
    layout->addWidget(m_fillBar);
    // Slot 1 holds the page; until there is one, this stretch keeps the status line at the bottom.
    layout->addStretch(1);
    layout->addWidget(m_statusPanel);

    m_statusPanel->setObjectName(QStringLiteral("StatusPanel"));
    m_statusPanel->setFixedHeight(StatusPanelHeight);
    m_statusPanel->setFrameShape(QFrame::NoFrame);
    m_statusPanel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_statusPanel->setIndent(4);
    QPalette palette = m_statusPanel->palette();
    palette.setColor(QPalette::WindowText, colorFromBgr(0x808000)); // teal
    m_statusPanel->setPalette(palette);
    // The filter repositions the progress bar whenever the status line is resized.
    m_statusPanel->installEventFilter(this);

    m_progressBar->setObjectName(QStringLiteral("ProgressBar"));
    m_progressBar->setRange(0, 100);
    m_progressBar->setTextVisible(false);
    // Three pixels from the top and bottom of the status line, 100 wide; placeProgressBar sets the
    // horizontal position.
    m_progressBar->setGeometry(0, 3, 100, StatusPanelHeight - 6);
    m_progressBar->hide();
}

TzkWebTabSheet::~TzkWebTabSheet()
{
    // The page goes before the status line it reports to.
    delete m_webBrowser;
}

void TzkWebTabSheet::SetWebBrowser(TzkEmbeddedWb *browser)
{
    if (browser == m_webBrowser)
        return;
    // The old control is removed and deleted, and a stretch goes back into slot 1, so the layout
    // keeps its three slots even when `browser` is null. m_webBrowser is cleared first, so nothing
    // run during the deletion takes the old control for this sheet's page.
    if (m_webBrowser) {
        TzkEmbeddedWb *old = m_webBrowser;
        m_webBrowser = nullptr;
        layout()->removeWidget(old);
        delete old;
        static_cast<QVBoxLayout *>(layout())->insertStretch(1, 1);
    }
    m_webBrowser = browser;
    if (!browser)
        return;
    browser->setSheet(this);
    connect(browser, &TEmbeddedWB::ProgressChange, this, &TzkWebTabSheet::onProgressChange);
    connect(browser, &TEmbeddedWB::TitleChange, this, &TzkWebTabSheet::onTitleChange);
    connect(browser, &TEmbeddedWB::StatusTextChange, this, &TzkWebTabSheet::onStatusTextChange);
    connect(browser, &TEmbeddedWB::CommandStateChange, this, &TzkWebTabSheet::onCommandStateChange);
    connect(browser, &TEmbeddedWB::TranslateUrl, this, [this] { m_navigatedFromPage = true; });
    // The view's address changes as a navigation of the main page commits
    // (a sent form, a followed link, a page's own history change).
    connect(browser, &QWebEngineView::urlChanged, this, [this, browser] {
        if (browser == m_webBrowser)
            emit addressCommitted(browser->LocationURL());
    });
    // The browser fills the sheet above the status line.
    browser->setParent(this);
    // Inserting at slot 1 pushes the placeholder stretch to slot 2, where it is removed.
    static_cast<QVBoxLayout *>(layout())->insertWidget(1, browser, 1);
    if (QLayoutItem *stretch = layout()->itemAt(2); stretch && stretch->spacerItem())
        delete layout()->takeAt(2);
    browser->show();
}

void TzkWebTabSheet::Navigate(const QString &address)
{
    if (m_webBrowser)
        m_webBrowser->Navigate2(address);
}

void TzkWebTabSheet::FocusPage()
{
    // Focus moves only when a document exists and the control can take focus.
    if (m_webBrowser && m_webBrowser->Document() && m_webBrowser->isEnabled()
        && m_webBrowser->focusPolicy() != Qt::NoFocus)
        m_webBrowser->setFocus(Qt::OtherFocusReason);
}

void TzkWebTabSheet::handleNewWindow2(TEmbeddedWB **ppDisp, bool *cancel)
{
    // Pop-ups become tabs of their own, but not while all tabs are closing.
    if (runningFlag()) {
        // The new bare control is returned through ppDisp and becomes a tab of its own at its
        // first navigation; if it never navigates, the host's timer releases it.
        TzkEmbeddedWb *popup = m_host.CreateBareBrowser();
        // A pop-up works for the site its opener works for.
        if (m_webBrowser)
            popup->setWorkSite(m_webBrowser->WorkSite());
        *ppDisp = popup;
    }
    *cancel = !runningFlag();
    m_navigatedFromPage = false;
}

void TzkWebTabSheet::onProgressChange(int progress, int progressMax)
{
    const int percent = progressPercent(progress, progressMax);
    // A negative value means loading ended: the bar hides, and Busy is cleared with a notice only
    // if it was set.
    if (percent < 0) {
        m_progressBar->hide();
        if (m_busy) {
            m_busy = false;
            emit stateChanged();
        }
        return;
    }
    // Negative progress with a positive maximum gives a negative percent; it shows as 0.
    m_progressBar->setValue(qMax(percent, 0));
    m_progressBar->show();
}

void TzkWebTabSheet::onCommandStateChange(int command, bool enable)
{
    // The old values are kept so stateChanged fires only when back, forward or busy actually
    // changed.
    const bool back = m_canGoBack, forward = m_canGoForward, busy = m_busy;
    if (command == CSC_NAVIGATEFORWARD)
        m_canGoForward = enable;
    else if (command == CSC_NAVIGATEBACK)
        m_canGoBack = enable;
    if (m_webBrowser)
        m_busy = m_webBrowser->Busy();
    if (back != m_canGoBack || forward != m_canGoForward || busy != m_busy)
        emit stateChanged();
}

void TzkWebTabSheet::onTitleChange(const QString &text)
{
    // Titles arriving when no control is attached, and titles of 100 or more characters, are
    // ignored.
    if (!m_webBrowser || text.size() >= MaxTitleLength)
        return;
    m_title = text;
    setCaption(FitCaption(text, CaptionBytes));
    // Only the current tab takes the focus back to its page.
    if (m_host.IsCurrentTab(this))
        FocusPage();
    emit titleChanged(m_title);
}

void TzkWebTabSheet::onStatusTextChange(const QString &text)
{
    // Status texts of 255 or more characters leave the line unchanged.
    if (text.size() < MaxStatusTextLength)
        m_statusPanel->setText(text);
}

void TzkWebTabSheet::setCaption(const QString &caption)
{
    m_caption = caption;
    if (m_pc)
        m_pc->setPageCaption(this, caption);
}

bool TzkWebTabSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_statusPanel && event->type() == QEvent::Resize)
        placeProgressBar();
    return QWidget::eventFilter(watched, event);
}

void TzkWebTabSheet::placeProgressBar()
{
    // Right-aligned: 105 is the bar's width of 100 plus a 5-pixel margin, so a 400-pixel status
    // line puts the bar at x = 295.
    m_progressBar->move(m_statusPanel->width() - 105, 3);
}
