// The decisions and file work of the site-list update, kept apart from the
// dialog so that they can be used and tested without a window.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace sitelistupdate {

// Largest published list we accept; anything bigger is not a site list.
inline constexpr qint64 MaxListBytes = 1024 * 1024;

// The first line of a site list (up to the first CR or LF; a NUL byte ends
// the text, a UTF-8 byte-order mark is ignored).
QByteArray firstLine(const QByteArray &listText);

// The list version held by the first line: a whole decimal number, blanks
// around it allowed. Nothing when the line is empty or not a number.
std::optional<qint64> listVersion(const QByteArray &listText);

enum class Verdict {
    Failed,   // a version is missing or not a number
    Newer,    // the published list replaces the local one
    UpToDate, // the published list is the same version or older
};

Verdict compareLists(const QByteArray &localText, const QByteArray &publishedText);

// Replaces the list at `path` with `published`: the current list is first
// kept as `path + ".bak"`, then the new one takes its place by renaming a
// completed temporary file, so that at every moment a complete list is on
// disk. Returns false (and sets `error`) when either file cannot be written;
// the list at `path` is then unchanged.
bool replaceSiteList(const QString &path, const QByteArray &published, QString *error = nullptr);

// The address the published list is fetched from: [Update] URL of the
// settings file when it holds a usable absolute address, else the maker's.
QUrl siteListDownloadUrl(const QString &settingsIniPath);

} // namespace sitelistupdate

using sitelistupdate::siteListDownloadUrl;
