// The Help menu's link commands and the About dialog's links: each opens an
// address outside the program (browser, mail program) and never reports
// failure, since there is nothing the user could do about it here.
#pragma once

#include <QUrl>

#include <functional>

class LinkCommands
{
public:
    // Hands an address to the desktop; tests pass one that records it.
    using Opener = std::function<void(const QUrl &)>;

    // The desktop's handler (QDesktopServices::openUrl).
    static Opener desktopOpener();

    explicit LinkCommands(Opener opener = desktopOpener());

    // help.htm in the process's current directory (not the program
    // directory), else the one an installed program ships.
    void openHelp() const;
    // The product's page on the maker's web site.
    void openHomePage() const;
    // The maker's web site.
    void openMakerWebSite() const;
    // A new message to the maker's contact address.
    void openContactMail() const;

    static QUrl helpUrl();
    static QUrl homePageUrl();
    static QUrl makerWebSiteUrl();
    static QUrl contactMailUrl();

private:
    void open(const QUrl &url) const;

    Opener m_opener;
};
