// The two upper-casing rules the page routines compare with: an input's type
// is matched with ASCII rules (the type attribute is an ASCII keyword, and
// locale rules could turn e.g. a Turkish "i" into a letter no type word has),
// while names are matched with the user's locale rules, like the user reads them.
#pragma once

#include <QString>

namespace pagetext {

// Upper-cases a-z only; every other character stays as it is.
QString asciiUpper(const QString &text);

// Upper-cases with the current default locale's rules (QLocale()).
QString localeUpper(const QString &text);

// True when `keyword`, upper-cased with the locale's rules, occurs anywhere in
// `upperName` (already locale-upper-cased).
bool containsKeyword(const QString &upperName, const QString &keyword);

} // namespace pagetext
