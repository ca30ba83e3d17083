// What one command-line argument (given at start or handed over by a later
// start) opens.
#pragma once

#include <QString>

// The address to open for `argument`: an Internet shortcut (extension ".url"
// in any case) gives the URL stored in it, or "" when it cannot be read or
// holds none; an existing local file given as a path, relative or absolute,
// gives its file URL; anything else (a web address, a missing file) is
// returned as it is. An empty result opens nothing.
QString argumentToUrl(const QString &argument);

// The form in which a later start hands `argument` to the running copy,
// which runs in a current directory of its own: a relative path of an
// existing file becomes its absolute path; anything else (a web address, a
// missing file, an absolute path) stays as it is.
QString handOverArgument(const QString &argument);
