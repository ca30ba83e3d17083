// Tab management: opens addresses in tabs, keeps the current tab that every
// page command acts on, and closes, cycles, duplicates and reorders tabs of
// the browser tab control "pc".
#pragma once

#include "browser/tabhost.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class TPage95Control;
class TzkEmbeddedWb;
class TzkWebTabSheet;

// What the address box shows for a tab's address: an error page address of
// the form "res:...http:..." shows only the web address inside it. Empty for
// an empty address (the box then keeps its text).
QString addressBoxText(const QString &locationUrl);

class TabManager : public QObject, public TabHost
{
    Q_OBJECT
public:
    // Reads which modifier keys are held at this moment.
    using ModifierSource = std::function<Qt::KeyboardModifiers()>;

    explicit TabManager(TPage95Control *pc, QObject *parent = nullptr);
    ~TabManager() override;

    TPage95Control *pc() const { return m_pc.data(); }
    TzkWebTabSheet *currentTab() const { return m_current; }
    int tabCount() const;
    TzkWebTabSheet *tabAt(int index) const;

    // Opens `address` in a new tab, or in the current tab while Ctrl is held.
    // An empty address does nothing.
    // `workSite`, when given, is the directory site the tab works for.
    void OpenUrl(const QString &address, const QString &workSite = QString());
    // The "New" command: a blank page in a new tab.
    void NewPage();
    // Closes `page`; its left neighbour (cyclically) becomes current if it
    // was current. Call it from commands, never from inside an event of the
    // page's own browser (RequestCloseTab is for those).
    void CloseTab(TzkWebTabSheet *page);
    void SetCurrentTab(TzkWebTabSheet *page);
    // Next (forward) or previous tab, wrapping around; nothing with one tab.
    void SelectNextTab(bool forward);
    // Asks "Do you really want to close all windows?" and on Yes closes every
    // tab; pages cannot open tabs meanwhile.
    void CloseAllTabs();
    // Opens the current tab's address once more.
    void DuplicatePage();
    void FocusCurrentPage();

    // Where OpenUrl reads the Ctrl key; tests inject their own.
    void setModifierSource(ModifierSource source);
    // Bare controls still waiting for their first navigation.
    QList<TzkEmbeddedWb *> unplacedBrowsers() const;
    // How long a bare control may wait for its first navigation before it is
    // released (pop-ups that never load anything).
    void setUnplacedBrowserTimeout(int milliseconds) { m_unplacedTimeout = milliseconds; }

    // TabHost
    TzkWebTabSheet *NewTab() override;
    TzkEmbeddedWb *CreateBareBrowser() override;
    void RequestCloseTab(TzkWebTabSheet *sheet) override;
    bool IsCurrentTab(const TzkWebTabSheet *sheet) const override;
    void DocumentCompleted(TzkEmbeddedWb *browser) override;
    void ReleaseBareBrowser(TzkEmbeddedWb *browser) override;
    void NavigateFailed(TzkEmbeddedWb *browser, const QUrl &url, const QString &errorText) override;

signals:
    // The current tab changed (nullptr: none).
    void currentTabChanged(TzkWebTabSheet *tab);
    // The address box shows `address` (its text and its stored text).
    void addressShown(const QString &address);
    // The current tab's main page committed a navigation to `address` (as
    // the address box shows it); the box shows it unless being edited.
    void currentAddressCommitted(const QString &address);
    // The window caption needs UpdateCaption (current tab or its title changed).
    void captionUpdateRequested();
    // A page finished loading: time for the page automation.
    void documentCompleted(TzkEmbeddedWb *browser);
    // A page could not be loaded.
    void navigateFailed(TzkEmbeddedWb *browser, const QUrl &url, const QString &errorText);
    // Something the commands' enabled rules read changed: the current tab,
    // its Busy, CanGoBack or CanGoForward, or the number of tabs.
    void commandStateChanged();
    // The only tab was closed.
    void lastTabClosed();

private:
    void onPcChange();

    QPointer<TPage95Control> m_pc;
    QPointer<TzkWebTabSheet> m_current;
    ModifierSource m_modifiers;
    QList<QPointer<TzkEmbeddedWb>> m_bare;
    int m_unplacedTimeout = 30000;
};
