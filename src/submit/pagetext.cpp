#include "submit/pagetext.h"

#include <QHash>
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

namespace {

struct UpperKeyword
{
    QString locale;
    QString plain;
};

// Keywords are few and tested against every field of a page: their upper
// cases are worked out once per locale, not once per field.
const UpperKeyword &upperKeyword(const QLocale &locale, QLatin1StringView keyword)
{
    static QLocale cachedLocale;
    // Keyed by the keyword's text pointer: the keywords are string literals.
    static QHash<const char *, UpperKeyword> cache;
    if (!(locale == cachedLocale)) {
        cachedLocale = locale;
        cache.clear();
    }
    auto it = cache.constFind(keyword.data());
    if (it == cache.constEnd()) {
        const QString text = keyword;
        it = cache.insert(keyword.data(), UpperKeyword{locale.toUpper(text), text.toUpper()});
    }
    return *it;
}

} // namespace

KeywordName::KeywordName(const QString &name)
    : m_locale()
    , m_localeUpper(m_locale.toUpper(name))
    , m_plainUpper(name.toUpper())
{
}

bool KeywordName::contains(QLatin1StringView keyword) const
{
    // The keyword goes through the same locale rule as the name, so both
    // sides agree on letters such as the dotless i. Under a Turkish locale
    // the keyword "mail" becomes "MAİL" (dotted capital I), which a name the
    // page already wrote as "EMAIL" does not contain; the locale-independent
    // upper case catches those, so case is ignored under every locale.
    const UpperKeyword &upper = upperKeyword(m_locale, keyword);
    if (m_localeUpper.contains(upper.locale, Qt::CaseSensitive))
        return true;
    return m_plainUpper.contains(upper.plain, Qt::CaseSensitive);
}

} // namespace pagetext
