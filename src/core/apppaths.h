// Where the program's files live.
#pragma once

#include <QString>

namespace apppaths {

// Directory of the program's own settings files (vuduradeze.ini, rssetup.ini),
// with a trailing separator: the executable's directory when it is writable
// and the program is not installed (portable use, as built), otherwise the
// per-user folder $XDG_CONFIG_HOME/varembra-rss-submitter/.
// Tests may point it elsewhere with setProgramDirectory().
QString programDirectory();
void setProgramDirectory(const QString &dir);

// Full path of a settings file in the program directory.
QString settingsFile(const QString &fileName);

// The user's data directory for the app ($XDG_DATA_HOME/varembra-rss-submitter),
// created on demand: web profile, typed addresses, Favorites.
QString dataDirectory();

// The folder of the files shipped with an installed program
// (<prefix>/share/varembra-rss-submitter beside <prefix>/bin), or "" when the
// program is not installed.
QString sharedDirectory();
// A shipped file's full path, or "" when there is none.
QString shippedFile(const QString &fileName);

// A list the program reads and updates (rsssites.dat, pingservers.dat): the
// one in the current directory when there is one there; otherwise, when the
// per-user folder is the program directory, the one in that folder.
QString listFile(const QString &fileName);
QString siteListFile();
// The help page: help.htm in the current directory, else the shipped one.
QString helpFile();

// On a start that uses the per-user folder: copies the shipped list there
// when the folder has none (never over an existing file). True when it
// copied.
bool copyShippedList(const QString &fileName);

// For tests: the rules as if the executable lived in `dir` ("" restores
// the real one). Forgets the program directory worked out so far.
void setExecutableDirectoryForTesting(const QString &dir);

} // namespace apppaths
