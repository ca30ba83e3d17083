// The site list as downloaded or edited by hand: one entry per line after the
// version line, addresses without line breaks, captions without blanks or
// markers around them.
#include "fuzzcheck.h"
#include "targets.h"

#include "submit/sitelist.h"

namespace fuzz {

void siteList(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList lines = splitSiteListLines(bytes);
    const QList<SiteEntry> entries = parseSiteList(bytes);
    FUZZ_CHECK(entries.size() == qMax<qsizetype>(0, lines.size() - 1), show(bytes));

    // Line breaks end lines and a NUL ends the text, so the lines hold
    // neither; together they are never longer than the text.
    qsizetype total = 0;
    for (const QString &line : lines) {
        FUZZ_CHECK(!line.contains(u'\r') && !line.contains(u'\n') && !line.contains(QChar(0)), show(bytes));
        total += line.toUtf8().size();
    }
    const qsizetype nul = bytes.indexOf('\0');
    FUZZ_CHECK(QString::fromUtf8(bytes.left(nul < 0 ? bytes.size() : nul)).toUtf8().size() >= total, show(bytes));

    for (qsizetype i = 0; i < entries.size(); ++i) {
        const SiteEntry &entry = entries[i];
        FUZZ_CHECK(entry.address == lines[i + 1], show(bytes));
        FUZZ_CHECK(entry.caption == siteCaption(entry.address), show(bytes));
        if (!entry.caption.isEmpty()) {
            FUZZ_CHECK(entry.caption.front().unicode() > 32 && entry.caption.back().unicode() > 32,
                       entry.caption);
        }
        FUZZ_CHECK(entry.caption.size() <= entry.address.size(), entry.caption);
    }

    // The same list read from a file.
    const QString path = writeScratchFile(QStringLiteral("rsssites.dat"), bytes);
    const QList<SiteEntry> fromFile = readSiteListFile(path);
    FUZZ_CHECK(fromFile.size() == entries.size(), show(bytes));
}

} // namespace fuzz
