// Fixed texts and addresses of the product, kept in one place.
#pragma once

#include <QString>

namespace appinfo {

// VAREMBRA_VERSION is the project's version, set by the build.
inline const QString Version = QStringLiteral(VAREMBRA_VERSION);
inline const QString ProductTitle = QStringLiteral("Varembra RSS Submitter " VAREMBRA_VERSION);
inline const QString ApplicationTitle = QStringLiteral("Varembra RSS Submitter");
// Folder name under the user's configuration and data directories.
inline const QString DataFolderName = QStringLiteral("varembra-rss-submitter");
// The desktop entry, icon and AppStream metadata are named after it.
inline const QString ApplicationId = QStringLiteral("example.varembra.RssSubmitter");

// The program's own start page, served by the program itself; "Home" opens
// it when no home pages are set.
inline const QString AppScheme = QStringLiteral("varembra");
inline const QString StartPageUrl = QStringLiteral("varembra:start");

inline const QString MakerWebSite = QStringLiteral("https://www.varembra.example/");
inline const QString ProductPage = QStringLiteral("https://www.varembra.example/rss-submitter/");
inline const QString ContactEmail = QStringLiteral("support@varembra.example");
// The published site list; [Update] URL in vuduradeze.ini replaces it.
inline const QString SiteListDownloadUrl = QStringLiteral("https://www.varembra.example/rss-submitter/rsssites.dat");

inline const QString SettingsFileName = QStringLiteral("vuduradeze.ini");
inline const QString FeedFileName = QStringLiteral("rssetup.ini");
inline const QString SiteListFileName = QStringLiteral("rsssites.dat");
inline const QString HelpFileName = QStringLiteral("help.htm");

} // namespace appinfo
