#include "submit/pagetext.h"

#include <QLocale>

namespace pagetext {

QString asciiUpper(const QString &text)
{
    QString result = text;
    for (QChar &c : result) {
        const char16_t u = c.unicode();
        if (u >= u'a' && u <= u'z')
            c = QChar(char16_t(u - (u'a' - u'A')));
    }
    return result;
}

QString localeUpper(const QString &text)
{
    return QLocale().toUpper(text);
}

KeywordName::KeywordName(const QString &name)
    : m_localeUpper(localeUpper(name))
    , m_plainUpper(name.toUpper())
{
}

bool KeywordName::contains(const QString &keyword) const
{
    // The keyword goes through the same locale rule as the name, so both
    // sides agree on letters such as the dotless i. Under a Turkish locale
    // the keyword "mail" becomes "MAİL" (dotted capital I), which a name the
    // page already wrote as "EMAIL" does not contain; the locale-independent
    // upper case catches those, so case is ignored under every locale.
    if (m_localeUpper.contains(localeUpper(keyword), Qt::CaseSensitive))
        return true;
    return m_plainUpper.contains(keyword.toUpper(), Qt::CaseSensitive);
}

} // namespace pagetext
