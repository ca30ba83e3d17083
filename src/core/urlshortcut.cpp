/*
 * Reads and writes the URL key of an [InternetShortcut] section through IniFile; a path that is
 * not a regular file reads as an empty URL.
 */
#include "core/urlshortcut.h"

#include "core/inifile.h"

#include <QFileInfo>

QString ResolveInternetShortcut(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return {};
    return IniFile(path).readString(QStringLiteral("InternetShortcut"), QStringLiteral("URL")).trimmed();
}

void WriteInternetShortcut(const QString &path, const QString &url)
{
    IniFile(path).writeString(QStringLiteral("InternetShortcut"), QStringLiteral("URL"), url);
}
