// Favorites: a .url file as another program or the user left it. The address
// read is one trimmed line; writing an address into the same file keeps the
// file readable and reads back.
#include "fuzzcheck.h"
#include "targets.h"

#include "core/apperror.h"
#include "core/urlshortcut.h"

namespace fuzz {

void urlShortcut(const std::uint8_t *data, std::size_t size)
{
    Input input(data, size);
    const QString newUrl = QString::fromUtf8(input.field(200));
    const QByteArray bytes = input.rest();

    const QString path = writeScratchFile(QStringLiteral("fuzz.url"), bytes);
    const QString url = ResolveInternetShortcut(path);
    FUZZ_CHECK(url == url.trimmed(), url);
    FUZZ_CHECK(!url.contains(u'\n'), url);

    try {
        WriteInternetShortcut(path, newUrl);
    } catch (const AppError &error) {
        FUZZ_CHECK(false, error.text());
    }
    QString expected = newUrl;
    expected.replace(u'\r', u' ').replace(u'\n', u' ');
    expected = expected.trimmed();
    if (expected.size() >= 2 && expected.startsWith(u'"') && expected.endsWith(u'"'))
        expected = expected.mid(1, expected.size() - 2).trimmed();
    const QString readBack = ResolveInternetShortcut(path);
    // Quotes inside blanks are kept, and a byte-order mark in front is no
    // part of a value; any other address reads back as written.
    if (!newUrl.contains(u'"') && !expected.startsWith(QChar(0xFEFF)))
        FUZZ_CHECK(readBack == expected, readBack + QStringLiteral(" != ") + expected);
    FUZZ_CHECK(readBack == readBack.trimmed(), readBack);
}

} // namespace fuzz
