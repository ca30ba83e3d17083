#include "app/about/linkcommands.h"

#include "core/appinfo.h"
#include "core/apppaths.h"

#include <QDesktopServices>
#include <QDir>

LinkCommands::Opener LinkCommands::desktopOpener()
{
    // The result is not looked at: a missing browser or help file shows nothing.
    return [](const QUrl &url) { QDesktopServices::openUrl(url); };
}

LinkCommands::LinkCommands(Opener opener)
    : m_opener(std::move(opener))
{
}

QUrl LinkCommands::helpUrl()
{
    return QUrl::fromLocalFile(apppaths::helpFile());
}

QUrl LinkCommands::homePageUrl()
{
    return QUrl(appinfo::ProductPage);
}

QUrl LinkCommands::makerWebSiteUrl()
{
    return QUrl(appinfo::MakerWebSite);
}

QUrl LinkCommands::contactMailUrl()
{
    return QUrl(QStringLiteral("mailto:") + appinfo::ContactEmail);
}

void LinkCommands::openHelp() const
{
    open(helpUrl());
}

void LinkCommands::openHomePage() const
{
    open(homePageUrl());
}

void LinkCommands::openMakerWebSite() const
{
    open(makerWebSiteUrl());
}

void LinkCommands::openContactMail() const
{
    open(contactMailUrl());
}

void LinkCommands::open(const QUrl &url) const
{
    if (!m_opener)
        return;
    try {
        m_opener(url);
    } catch (...) {
        // Opening a link is a convenience; a failure is dropped silently.
    }
}
