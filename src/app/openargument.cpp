#include "app/openargument.h"

#include "core/urlshortcut.h"

#include <QFileInfo>
#include <QUrl>

namespace {

// The extension counts only in the last path component: "a.url/News" has none.
QString extensionOf(const QString &argument)
{
    const qsizetype slash = argument.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = argument.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot < slash)
        return {};
    return argument.mid(dot).toLower();
}

} // namespace

QString argumentToUrl(const QString &argument)
{
    if (extensionOf(argument) == QLatin1String(".url"))
        return ResolveInternetShortcut(argument);
    const QFileInfo file(argument);
    if (!argument.isEmpty() && file.isFile()) {
        // Fully encoded, so that "#", "?" or "%" in a file name survive being
        // parsed back as an address.
        return QUrl::fromLocalFile(file.absoluteFilePath()).toString(QUrl::FullyEncoded);
    }
    return argument;
}

QString handOverArgument(const QString &argument)
{
    if (argument.isEmpty())
        return argument;
    const QFileInfo file(argument);
    if (file.isRelative() && file.isFile())
        return file.absoluteFilePath();
    return argument;
}
