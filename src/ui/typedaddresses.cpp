/*
 * Reads, writes and updates the typed-address list. load checks the file strictly and turns it
 * into a list without duplicates. remember puts a new entry in front and keeps the cap. save
 * writes the list back one line per entry.
 */
#include "ui/typedaddresses.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace typedaddresses {

namespace {

// Far above what MaxEntries entries of MaxAddressLength can take; a larger
// file is not ours.
constexpr qint64 MaxFileSize = 1024 * 1024;

bool hasControlCharacter(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    }
    return false;
}

// Line breaks and other control characters cannot stand in a one-line entry.
QString normalized(const QString &address)
{
    QString text = address;
    for (QChar &c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u' ';
    }
    return text.trimmed();
}

} // namespace

LoadResult load(const QString &path)
{
    LoadResult result;
    QFile file(path);
    // A missing file is not an error: the result is simply empty.
    if (!file.exists())
        return result;
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("Cannot read %1").arg(path);
        return result;
    }
    // The size is checked before readAll, so a huge file is never read into memory.
    if (file.size() > MaxFileSize) {
        result.error = QStringLiteral("%1 is too large to be a list of addresses").arg(path);
        return result;
    }
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.error = QStringLiteral("Cannot read %1").arg(path);
        return result;
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(data);
    // A file that is not valid UTF-8, or a line with a control character (a tab included) other
    // than a final carriage return, rejects the whole file rather than part of it.
    if (decoder.hasError()) {
        result.error = QStringLiteral("%1 is not a text file").arg(path);
        return result;
    }

    QStringList addresses;
    const QStringList lines = text.split(u'\n');
    for (QString line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (hasControlCharacter(line)) {
            result.error = QStringLiteral("%1 is not a text file").arg(path);
            return result;
        }
        line = line.trimmed();
        // Because lines are read newest first, a later duplicate drops and the first copy keeps
        // its place. The empty piece after the final newline is skipped here too.
        if (line.isEmpty() || line.size() > MaxAddressLength || addresses.contains(line))
            continue;
        addresses.append(line);
        if (addresses.size() == MaxEntries)
            break;
    }
    result.addresses = addresses;
    return result;
}

bool save(const QString &path, const QStringList &addresses, QString *error)
{
    // QSaveFile writes to a temporary file and replaces the target only in commit, which fails if
    // any write failed.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("Unable to write to %1").arg(path);
        return false;
    }
    QByteArray data;
    for (const QString &address : addresses) {
        data += address.toUtf8();
        data += '\n';
    }
    file.write(data);
    if (!file.commit()) {
        if (error)
            *error = QStringLiteral("Unable to write to %1").arg(path);
        return false;
    }
    return true;
}

QStringList remember(const QStringList &addresses, const QString &address)
{
    // Control characters become spaces before trimming, so saved entries never hold one and load
    // accepts them again. For example, "  example.org\n" becomes "example.org".
    const QString entry = normalized(address);
    if (entry.isEmpty() || entry.size() > MaxAddressLength)
        return addresses;
    QStringList result = addresses;
    result.removeAll(entry);
    result.prepend(entry);
    while (result.size() > MaxEntries)
        result.removeLast();
    return result;
}

} // namespace typedaddresses
