/*
 * Wraps a web engine view as the browser control. A private page subclass sends each navigation
 * and new-window request back to the control, which turns them into cancelable BeforeNavigate2,
 * TranslateUrl and NewWindow2 signals. The page's load signals drive the busy flag, progress,
 * back/forward state and document events. The first finished load, failed or not, marks a document
 * as present, and every page command checks for one first. Save, print, page setup and properties
 * use non-blocking dialogs that delete themselves on close and do their work in signal handlers,
 * with one print layout shared by all controls.
 */
#include "browser/embeddedwb.h"

#include "browser/webprofile.h"
#include "ui/findbar.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QWebEngineLoadingInfo>
#include <QLabel>
#include <QLocale>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QResizeEvent>
#include <QVariantMap>
#include <QWebEngineHistory>
#include <QWebEngineScript>

namespace {

// Shared by every control. It is invalid until the first Page Setup is accepted, and while it is
// invalid printer() leaves its printer's own layout in place.
QPageLayout g_printLayout;

// These strings fill the Save As filters and are also compared with the selected filter to tell
// which format was chosen, so both uses depend on the exact text.
const QString CompleteHtmlFilter = QObject::tr("Web Page, complete (*.html *.htm)");
const QString SingleFileFilter = QObject::tr("Web Page, single file (*.mhtml *.mht)");

// An unreadable or missing resource gives an empty string; Properties then gets no map back and
// its fields keep their placeholders.
QString loadScript(const QString &name)
{
    QFile file(QStringLiteral(":/js/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// A file name for "Save As" made from the page title, without characters
// that file systems refuse.
QString suggestedFileName(const QString &title)
{
    QString name = title.trimmed();
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    // Each reserved character and each control character becomes an underscore: the title "News:
    // a/b" gives "News_ a_b".
    for (QChar &c : name) {
        if (forbidden.contains(c) || c.unicode() < 32)
            c = u'_';
    }
    // A blank title, or one of only spaces, falls back to "page", and the result is cut to 100
    // characters before the caller adds an extension.
    if (name.isEmpty())
        name = QStringLiteral("page");
    return name.left(100);
}

} // namespace

// The page of a control: reports navigations and new-window requests to it.
class TEmbeddedWB::Page : public QWebEnginePage
{
public:
    Page(QWebEngineProfile *profile, TEmbeddedWB *owner)
        : QWebEnginePage(profile, owner)
        , m_owner(owner)
    {
    }

protected:
    // The engine asks here before each navigation; the control's handlers decide, and false makes
    // the engine drop the request.
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        return m_owner->acceptNavigation(url, type, isMainFrame);
    }
    // Returning null refuses the window; otherwise the new window opens in the returned page,
    // which belongs to another control.
    QWebEnginePage *createWindow(WebWindowType) override { return m_owner->newWindowPage(); }

private:
    TEmbeddedWB *m_owner;
};

TEmbeddedWB::TEmbeddedWB(QWidget *parent)
    : QWebEngineView(parent)
    , m_page(new Page(webprofile::profile(), this))
{
    setPage(m_page);
    // A new load resets progress to 0 of 100 and refreshes back/forward state, since the history
    // may have changed.
    connect(m_page, &QWebEnginePage::loadStarted, this, [this] {
        m_busy = true;
        emit ProgressChange(0, 100);
        reportCommandState();
    });
    // Progress is passed on only while a started load runs, so progress arriving after the finish
    // does not restart the bar.
    connect(m_page, &QWebEnginePage::loadProgress, this, [this](int progress) {
        if (m_busy)
            emit ProgressChange(progress, 100);
    });
    // ProgressChange(-1, 0) marks the end of loading. Document() becomes non-null after the first
    // finish, whatever its outcome.
    connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        m_busy = false;
        m_hasDocument = true;
        emit ProgressChange(-1, 0);
        reportCommandState();
        // An error page or a stopped load is no document to work on.
        if (ok)
            emit DocumentComplete();
    });
    // A stopped load has its own status, so only real failures reach NavigateError.
    connect(m_page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
        if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
            emit NavigateError(info.url(), info.errorString());
    });
    // A URL can change without a load, so the history buttons are refreshed here as well.
    connect(m_page, &QWebEnginePage::urlChanged, this, &TEmbeddedWB::reportCommandState);
    connect(m_page, &QWebEnginePage::titleChanged, this, &TEmbeddedWB::TitleChange);
    connect(m_page, &QWebEnginePage::linkHovered, this, &TEmbeddedWB::StatusTextChange);
    connect(m_page, &QWebEnginePage::windowCloseRequested, this, &TEmbeddedWB::WindowCloseRequested);
}

TEmbeddedWB::~TEmbeddedWB() = default;

void TEmbeddedWB::Navigate2(const QString &address)
{
    // fromUserInput turns a bare host into a web address and resolves an existing relative path
    // against the current directory; for example, "notes.html" there becomes a file URL.
    const QUrl url = QUrl::fromUserInput(address, QDir::currentPath());
    // WORKAROUND: the engine commits "about:" pages without asking the page
    // (no acceptNavigationRequest), so they are announced here instead.
    if (url.scheme() == QLatin1String("about")) {
        // Reported as a main-frame navigation; a handler that sets cancel stops the load before it
        // starts.
        bool cancel = false;
        emit BeforeNavigate2(url, true, &cancel);
        if (cancel)
            return;
    }
    load(url);
}

void TEmbeddedWB::GoBack()
{
    back();
}

void TEmbeddedWB::GoForward()
{
    forward();
}

void TEmbeddedWB::Refresh()
{
    reload();
}

void TEmbeddedWB::Stop()
{
    stop();
}

QString TEmbeddedWB::LocationURL() const
{
    return m_page->url().toString();
}

QString TEmbeddedWB::LocationName() const
{
    return m_page->title();
}

// Null until the first load finishes; each page command returns early on null, so nothing acts on
// the blank page shown before that.
QWebEnginePage *TEmbeddedWB::Document() const
{
    return m_hasDocument ? m_page : nullptr;
}

// Followed links in the main frame are reported through TranslateUrl first. Then every navigation,
// frames included, goes through BeforeNavigate2; if any handler sets cancel, the engine is told to
// refuse.
bool TEmbeddedWB::acceptNavigation(const QUrl &url, QWebEnginePage::NavigationType type, bool isMainFrame)
{
    if (isMainFrame && type == QWebEnginePage::NavigationTypeLinkClicked)
        emit TranslateUrl(url);
    bool cancel = false;
    emit BeforeNavigate2(url, isMainFrame, &cancel);
    return !cancel;
}

// A receiver of NewWindow2 supplies the control that takes the window. With no receiver, a cancel
// or no control, the request is refused and no window opens.
QWebEnginePage *TEmbeddedWB::newWindowPage()
{
    TEmbeddedWB *target = nullptr;
    bool cancel = false;
    emit NewWindow2(&target, &cancel);
    if (cancel || !target)
        return nullptr;
    return target->page();
}

// Called on load start, load finish and URL change, so the toolbar state follows the history.
void TEmbeddedWB::reportCommandState()
{
    emit CommandStateChange(CSC_NAVIGATEFORWARD, history()->canGoForward());
    emit CommandStateChange(CSC_NAVIGATEBACK, history()->canGoBack());
}

void TEmbeddedWB::SaveAs()
{
    if (!Document())
        return;
    // Opened with open(), not exec(): the dialog deletes itself on close, and the save runs from
    // its fileSelected handler.
    auto *dialog = new QFileDialog(this, tr("Save As"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilters({CompleteHtmlFilter, SingleFileFilter});
    dialog->selectFile(suggestedFileName(m_page->title()) + QStringLiteral(".html"));
    // Changing the filter swaps the extension of the name typed so far: "News.html" becomes
    // "News.mhtml" when the single-file filter is chosen.
    connect(dialog, &QFileDialog::filterSelected, dialog, [dialog](const QString &filter) {
        const QString base = QFileInfo(dialog->selectedFiles().value(0)).completeBaseName();
        dialog->selectFile(base + (filter == SingleFileFilter ? QStringLiteral(".mhtml") : QStringLiteral(".html")));
    });
    // Held weakly, so the handler does nothing if the page is gone by the time a file is chosen.
    QPointer<Page> page = m_page;
    connect(dialog, &QFileDialog::fileSelected, this, [dialog, page](const QString &file) {
        if (!page || file.isEmpty())
            return;
        // The selected filter, not the typed extension, decides the save format.
        const bool single = dialog->selectedNameFilter() == SingleFileFilter;
        page->save(file, single ? QWebEngineDownloadRequest::SingleHtmlSaveFormat
                                : QWebEngineDownloadRequest::CompleteHtmlSaveFormat);
    });
    dialog->open();
}

QPageLayout TEmbeddedWB::printLayout()
{
    return g_printLayout;
}

void TEmbeddedWB::setPrintLayout(const QPageLayout &layout)
{
    g_printLayout = layout;
}

// Created on first use at high resolution and kept for the control's life. The shared layout is
// applied on every call, so a layout accepted in another control's Page Setup also reaches this
// printer.
QPrinter *TEmbeddedWB::printer()
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (g_printLayout.isValid())
        m_printer->setPageLayout(g_printLayout);
    return m_printer.get();
}

void TEmbeddedWB::Print()
{
    // m_printing blocks a second print while the engine is still printing to the same printer
    // object.
    if (!Document() || m_printing)
        return;
    auto *dialog = new QPrintDialog(printer(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Checked again on acceptance, because the state may have changed while the dialog was open.
    connect(dialog, &QDialog::accepted, this, [this] {
        if (!Document() || m_printing)
            return;
        // The printer stays in use until the engine reports the end.
        m_printing = true;
        print(m_printer.get());
    });
    // printFinished clears the flag whatever the outcome, letting the next Print through.
    connect(this, &QWebEngineView::printFinished, this, [this](bool) { m_printing = false; },
            Qt::UniqueConnection);
    dialog->open();
}

void TEmbeddedWB::PageSetup()
{
    if (!Document())
        return;
    auto *dialog = new QPageSetupDialog(printer(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The layout accepted here becomes the shared one, used by every control's next print or page
    // setup.
    connect(dialog, &QDialog::accepted, this,
            [this] { setPrintLayout(m_printer->pageLayout()); });
    dialog->open();
}

void TEmbeddedWB::Properties()
{
    if (!Document())
        return;
    // Title and address are known at once. Type and size start as "Not available" and are filled
    // in later from a script run in the page.
    auto *dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("pageProperties"));
    dialog->setWindowTitle(tr("Properties"));
    auto *form = new QFormLayout(dialog);
    auto addRow = [dialog, form](const QString &label, const QString &name, const QString &text) {
        auto *value = new QLabel(text, dialog);
        value->setObjectName(name);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setWordWrap(true);
        form->addRow(label, value);
        return value;
    };
    addRow(tr("Title:"), QStringLiteral("title"), m_page->title());
    addRow(tr("Address:"), QStringLiteral("address"), LocationURL());
    QLabel *type = addRow(tr("Type:"), QStringLiteral("type"), tr("Not available"));
    QLabel *size = addRow(tr("Size:"), QStringLiteral("size"), tr("Not available"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, dialog);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    form->addRow(buttons);

    // The dialog may be closed and deleted before the script answers; the weak pointers let the
    // callback detect that and do nothing.
    QPointer<QLabel> typeLabel = type;
    QPointer<QLabel> sizeLabel = size;
    // Runs in the application world, apart from the page's own scripts; the result is read as a
    // map with contentType, characterSet and size.
    m_page->runJavaScript(loadScript(QStringLiteral("pageproperties.js")), QWebEngineScript::ApplicationWorld,
                          [typeLabel, sizeLabel](const QVariant &result) {
                              if (!typeLabel || !sizeLabel)
                                  return;
                              const QVariantMap info = result.toMap();
                              QString type = info.value(QStringLiteral("contentType")).toString();
                              const QString charset = info.value(QStringLiteral("characterSet")).toString();
                              // For example, "text/html" and "UTF-8" show as "text/html;
                              // charset=UTF-8". Without a type, the label keeps its placeholder
                              // even if a charset is known.
                              if (!type.isEmpty() && !charset.isEmpty())
                                  type += QStringLiteral("; charset=") + charset;
                              if (!type.isEmpty())
                                  typeLabel->setText(type);
                              // A missing size reads as -1 and leaves the placeholder; a size of 0
                              // or more is shown in the locale's data size units.
                              const qint64 bytes = info.value(QStringLiteral("size"), -1).toLongLong();
                              if (bytes >= 0)
                                  sizeLabel->setText(QLocale().formattedDataSize(bytes));
                          });
    dialog->show();
}

void TEmbeddedWB::Copy()
{
    // Copy and SelectAll act on the page's current selection through the engine's standard
    // actions.
    if (Document())
        m_page->triggerAction(QWebEnginePage::Copy);
}

void TEmbeddedWB::SelectAll()
{
    if (Document())
        m_page->triggerAction(QWebEnginePage::SelectAll);
}

void TEmbeddedWB::Find()
{
    if (!Document())
        return;
    // The bar is created once and reused, always searching in this control's page.
    if (!m_findBar)
        m_findBar = new FindBar(m_page, this);
    m_findBar->activate();
    placeFindBar();
}

void TEmbeddedWB::resizeEvent(QResizeEvent *event)
{
    QWebEngineView::resizeEvent(event);
    // The bar floats over the view rather than sitting in a layout, so it is placed again after
    // each resize.
    placeFindBar();
}

void TEmbeddedWB::placeFindBar()
{
    // The bar floats over the page's top right corner.
    if (!m_findBar)
        return;
    const QSize hint = m_findBar->sizeHint();
    // The bar is at least 420 pixels or its preferred width, but never wider than the view. A
    // 1000-pixel view with a 300-pixel hint gives width 420 at x 580; a 300-pixel view gives width
    // 300 at x 0.
    const int w = qMin(width(), qMax(hint.width(), 420));
    m_findBar->setGeometry(width() - w, 0, w, hint.height());
    // Raised so it stays above the view's content.
    m_findBar->raise();
}
