/*
 * Reads the ping-service list and works out where an updated copy of it is downloaded from.
 */
#include "submit/ping/pingservers.h"

#include "core/inifile.h"
#include "submit/sitelist.h"

#include <QFile>

std::optional<QStringList> readPingServers(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    QStringList servers;
    // The site list's parser is reused; each entry's caption is a service address, and entries
    // without one are skipped, keeping file order.
    for (const SiteEntry &entry : parseSiteList(data)) {
        if (!entry.caption.isEmpty())
            servers.append(entry.caption);
    }
    return servers;
}

QUrl pingServersDownloadUrl(const QString &settingsIniPath)
{
    const QString configured = IniFile(settingsIniPath).readString(QStringLiteral("Update"), QStringLiteral("PingURL")).trimmed();
    if (configured.isEmpty())
        return {};
    // StrictMode plus the relative check turns anything but a full absolute address, such as a
    // bare host name, into an empty URL.
    const QUrl url(configured, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return {};
    return url;
}
