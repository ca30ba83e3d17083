#include "app/about/caption.h"

#include "core/appinfo.h"
#include "core/textutil.h"

#include <QFontMetrics>

namespace {

// Room the caption bar keeps for the icon and the window buttons, in "W"s.
constexpr int ReservedChars = 17;

const QString Ellipsis = QStringLiteral("...");

} // namespace

QString composeCaption(bool hasCurrentTab, const QString &title, int outerWidth, int charWidth)
{
    const QString text = hasCurrentTab ? title + QStringLiteral(" - ") + appinfo::ProductTitle
                                       : appinfo::ProductTitle;
    // A font without a measurable "W" must not divide by zero.
    const int w = qMax(1, charWidth);
    const int m = outerWidth / w - ReservedChars;
    if (m <= 0)
        return Ellipsis;
    const QByteArray bytes = text.toUtf8();
    if (bytes.size() < m)
        return text;
    return QString::fromUtf8(bytes.left(textutil::utf8SafePrefixLength(bytes, m))) + Ellipsis;
}

QString composeCaption(bool hasCurrentTab, const QString &title, int outerWidth, const QFontMetrics &fm)
{
    return composeCaption(hasCurrentTab, title, outerWidth, fm.horizontalAdvance(QLatin1Char('W')));
}
