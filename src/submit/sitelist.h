// The site list file rsssites.dat: a version line, then one directory site
// per line. The whole line is the address opened; the caption shown drops
// the "(bad)" and "(pop)" markers and surrounding blanks.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct SiteEntry
{
    QString address;
    QString caption;
};

// Splits 8-bit text into lines: CR LF, a lone CR and a lone LF each end a
// line, a final line break adds no empty line, and a NUL byte ends the text.
QStringList splitSiteListLines(const QByteArray &data);

// The caption of a site line: "(bad)" removed, then "(pop)" removed (one
// pass each, case-sensitive), then characters 0 to 32 trimmed at both ends.
QString siteCaption(const QString &line);

// Entries of a site list's contents (the version line is skipped).
QList<SiteEntry> parseSiteList(const QByteArray &data);

// Reads the file; a file that cannot be read gives no entries.
QList<SiteEntry> readSiteListFile(const QString &path);
