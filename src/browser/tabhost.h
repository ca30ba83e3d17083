// What a tab's browser control needs from the tab management: a new tab to
// move into, new bare controls for pop-ups, a queued close of its tab, and
// somewhere to report finished documents.
#pragma once

class QString;
class QUrl;
class TzkEmbeddedWb;
class TzkWebTabSheet;

class TabHost
{
public:
    virtual ~TabHost() = default;

    // A new tab, appended, made active and current.
    virtual TzkWebTabSheet *NewTab() = 0;
    // A bare control (no tab, no window) that finds its tab at its first
    // navigation; the host releases it if it never gets one.
    virtual TzkEmbeddedWb *CreateBareBrowser() = 0;
    // Closes `sheet` later, after the caller's event has returned; nothing
    // happens if the tab is gone by then.
    virtual void RequestCloseTab(TzkWebTabSheet *sheet) = 0;
    virtual bool IsCurrentTab(const TzkWebTabSheet *sheet) const = 0;
    // The control's page finished loading.
    virtual void DocumentCompleted(TzkEmbeddedWb *browser) = 0;
    // A bare control learnt it will never be placed (its first navigation
    // was refused); the host releases it.
    virtual void ReleaseBareBrowser(TzkEmbeddedWb *browser) = 0;
    // The control's main document could not be loaded.
    virtual void NavigateFailed(TzkEmbeddedWb *browser, const QUrl &url, const QString &errorText)
    {
        (void)browser;
        (void)url;
        (void)errorText;
    }
};
