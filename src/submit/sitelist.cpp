/*
 * Turns the raw bytes of a site list into entries. The text is first cut at any NUL byte, then
 * split into lines, and the first line is dropped as the version line. Each remaining line keeps
 * its full text as the address and gets a caption without markers. A file that cannot be opened
 * yields an empty list, not an error.
 */
#include "submit/sitelist.h"

#include "core/textutil.h"

#include <QFile>

QStringList splitSiteListLines(const QByteArray &data)
{
    QByteArray text = data;
    const qsizetype nul = text.indexOf('\0');
    if (nul >= 0)
        text.truncate(nul);

    QStringList lines;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const char c = text.at(i);
        if (c == '\r' || c == '\n') {
            lines.append(QString::fromUtf8(text.mid(start, i - start)));
            // A CR followed directly by LF is one break, so "a\r\nb" gives two lines, not three.
            if (c == '\r' && i + 1 < text.size() && text.at(i + 1) == '\n')
                ++i;
            start = i + 1;
        }
        ++i;
    }
    if (start < text.size())
        lines.append(QString::fromUtf8(text.mid(start)));
    return lines;
}

QString siteCaption(const QString &line)
{
    QString caption = line;
    caption.replace(QStringLiteral("(bad)"), QString());
    caption.replace(QStringLiteral("(pop)"), QString());
    return textutil::trimControl(caption);
}

QList<SiteEntry> parseSiteList(const QByteArray &data)
{
    const QStringList lines = splitSiteListLines(data);
    QList<SiteEntry> entries;
    // Starting at 1 skips the version line; a blank line after it still becomes an entry, with an
    // empty caption.
    for (qsizetype i = 1; i < lines.size(); ++i)
        entries.append(SiteEntry{lines[i], siteCaption(lines[i])});
    return entries;
}

QList<SiteEntry> readSiteListFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parseSiteList(file.readAll());
}
