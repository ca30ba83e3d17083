// The two upper-casing rules the page routines compare with: an input's type
// is matched with ASCII rules (the type attribute is an ASCII keyword, and
// locale rules could turn e.g. a Turkish "i" into a letter no type word has),
// while names are matched with the user's locale rules, like the user reads them.
#pragma once

#include <QLocale>
#include <QString>

namespace pagetext {

// Upper-cases a-z only; every other character stays as it is.
QString asciiUpper(const QString &text);

// Upper-cases with the current default locale's rules (QLocale()).
QString localeUpper(const QString &text);

// A field name prepared for keyword tests.
class KeywordName
{
public:
    explicit KeywordName(const QString &name);

    // True when `keyword` occurs anywhere in the name, case ignored: both are
    // upper-cased with the locale's rules and compared as substrings.
    // `keyword` must be a string literal (its upper cases are cached by address).
    bool contains(QLatin1StringView keyword) const;

private:
    QLocale m_locale;
    QString m_localeUpper;
    QString m_plainUpper;
};

} // namespace pagetext
