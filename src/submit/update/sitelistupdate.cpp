/*
 * Holds the site-list update's pure steps, none of which touch the network. firstLine and
 * listVersion turn a list's first line into a number, and compareLists turns two such numbers into
 * a verdict. replaceSiteList keeps a backup and then writes the new list atomically.
 * siteListDownloadUrl chooses between the configured address and the built-in one.
 */
#include "submit/update/sitelistupdate.h"

#include "core/browsersettings.h"

#include "core/appinfo.h"
#include "core/inifile.h"

#include <QFile>
#include <QSaveFile>

namespace sitelistupdate {

QByteArray firstLine(const QByteArray &listText)
{
    QByteArray text = listText;
    // The NUL cut happens before the byte-order mark is stripped: "\xEF\xBB\xBF42\r\nrest" gives
    // "42".
    const qsizetype nul = text.indexOf('\0');
    if (nul >= 0)
        text.truncate(nul);
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    qsizetype end = 0;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n')
        ++end;
    return text.left(end);
}

std::optional<qint64> listVersion(const QByteArray &listText)
{
    const QByteArray line = firstLine(listText).trimmed();
    if (line.isEmpty())
        return std::nullopt;
    // Digits only (an optional sign): toLongLong alone would also take
    // "0x10" when asked for base 0, and we want plain decimal.
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // A sign counts only as the first character and only when more follows, so "-" alone and
        // "1 2" are rejected while "+7" gives 7.
        const bool sign = i == 0 && (c == '-' || c == '+') && line.size() > 1;
        if (!sign && (c < '0' || c > '9'))
            return std::nullopt;
    }
    bool ok = false;
    // toLongLong reports failure on values beyond qint64, such as a 20-digit line, which then
    // counts as no version.
    const qint64 value = line.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

Verdict compareLists(const QByteArray &localText, const QByteArray &publishedText)
{
    const std::optional<qint64> local = listVersion(localText);
    if (!local)
        return Verdict::Failed;
    const std::optional<qint64> published = listVersion(publishedText);
    if (!published)
        return Verdict::Failed;
    // Equal versions give UpToDate; local 3 against published 4 gives Newer.
    return *local < *published ? Verdict::Newer : Verdict::UpToDate;
}

namespace {

bool writeWhole(const QString &path, const QByteArray &bytes, QString *error)
{
    // QSaveFile writes to a temporary file and only replaces `path` on commit, so any failed step
    // leaves the old file as it was.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    if (error)
        *error = QStringLiteral("Unable to write to %1").arg(path);
    return false;
}

} // namespace

bool replaceSiteList(const QString &path, const QByteArray &published, QString *error)
{
    QFile current(path);
    // With no current list there is nothing to back up, and only the new list is written.
    if (current.exists()) {
        if (!current.open(QIODevice::ReadOnly)) {
            if (error)
                *error = QStringLiteral("Unable to read %1").arg(path);
            return false;
        }
        const QByteArray old = current.readAll();
        current.close();
        // The backup is complete before the list itself is touched; should
        // the new list fail to be written, the backup merely equals the list.
        if (!writeWhole(path + QStringLiteral(".bak"), old, error))
            return false;
    }
    return writeWhole(path, published, error);
}

QUrl siteListDownloadUrl(const QString &settingsIniPath)
{
    // The setting is trimmed, and StrictMode rejects malformed text; a relative address such as
    // "lists/a.dat" falls back to appinfo's address too.
    const QString configured = BrowserSettings(settingsIniPath).siteListUpdateUrl().trimmed();
    if (!configured.isEmpty()) {
        const QUrl url(configured, QUrl::StrictMode);
        if (url.isValid() && !url.isRelative())
            return url;
    }
    // Used whenever the setting is empty, malformed or relative.
    return QUrl(appinfo::SiteListDownloadUrl);
}

} // namespace sitelistupdate
