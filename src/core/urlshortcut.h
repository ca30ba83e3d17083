// Internet shortcut files (.url): an INI file whose [InternetShortcut]
// section holds the address under URL=.
#pragma once

#include <QString>

// The URL stored in the shortcut file, or an empty string when the file cannot
// be read or holds no URL.
QString ResolveInternetShortcut(const QString &path);

// Writes a shortcut file holding `url`; throws AppError when it cannot.
void WriteInternetShortcut(const QString &path, const QString &url);
