// pingservers.dat: the XML-RPC ping services, in the site list's format (a
// version line, then one address a line), beside rsssites.dat.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

inline const QString PingServersFileName = QStringLiteral("pingservers.dat");

// The services' addresses in file order: each line trimmed, empty lines left
// out. Nothing when the file cannot be read.
std::optional<QStringList> readPingServers(const QString &path);

// Where the ping-server list update fetches the published list: [Update]
// PingURL of the settings file when it holds a usable absolute address;
// empty (no update) otherwise.
QUrl pingServersDownloadUrl(const QString &settingsIniPath);
