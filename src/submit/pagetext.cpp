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

bool containsKeyword(const QString &upperName, const QString &keyword)
{
    // The keyword goes through the same locale rule as the name, so both
    // sides agree whatever the locale does to the keyword's letters.
    return upperName.contains(localeUpper(keyword), Qt::CaseSensitive);
}

} // namespace pagetext
