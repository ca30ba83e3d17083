// Where the program's files live.
#pragma once

#include <QString>

namespace apppaths {

// Directory of the program's own settings files (vuduradeze.ini, rssetup.ini),
// with a trailing separator: the executable's directory when it is writable
// (portable use, as built), otherwise $XDG_CONFIG_HOME/varembra-rss-submitter/.
// Tests may point it elsewhere with setProgramDirectory().
QString programDirectory();
void setProgramDirectory(const QString &dir);

// Full path of a settings file in the program directory.
QString settingsFile(const QString &fileName);

// The user's data directory for the app ($XDG_DATA_HOME/varembra-rss-submitter),
// created on demand: web profile, typed addresses, Favorites.
QString dataDirectory();

} // namespace apppaths
