// The addresses typed into the address box, kept newest first in a small
// UTF-8 text file (one address a line) in the user's data directory.
#pragma once

#include <QString>
#include <QStringList>

namespace typedaddresses {

inline const QString FileName = QStringLiteral("typed-addresses.txt");
constexpr int MaxEntries = 50;
// Longer entries are not remembered: nobody completes such an address, and
// the cap keeps the file small.
constexpr int MaxAddressLength = 4096;

struct LoadResult
{
    QStringList addresses; // newest first, at most MaxEntries, no duplicates
    // Empty when the file was read or does not exist; otherwise why it could
    // not be used (unreadable, not text, too large). The list is then empty.
    QString error;
};

LoadResult load(const QString &path);

// Writes the list atomically (a failed write leaves the old file intact).
// Returns false and sets *error on failure.
bool save(const QString &path, const QStringList &addresses, QString *error = nullptr);

// The list with `address` (trimmed) in front: an earlier copy is dropped, the
// oldest entries beyond MaxEntries go. Blank or over-long addresses leave the
// list as it is.
QStringList remember(const QStringList &addresses, const QString &address);

} // namespace typedaddresses
