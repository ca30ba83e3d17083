// The typed-address file: any bytes load as a clean list (or a clear error
// and an empty list), and a loaded list saved and loaded again is the same.
#include "fuzzcheck.h"
#include "targets.h"

#include "ui/typedaddresses.h"

#include <QSet>

namespace fuzz {

void typedAddresses(const std::uint8_t *data, std::size_t size)
{
    Input input(data, size);
    const QString typed = QString::fromUtf8(input.field(255));
    const QByteArray bytes = input.rest();
    const QString path = writeScratchFile(QStringLiteral("typed-addresses.txt"), bytes);

    const typedaddresses::LoadResult loaded = typedaddresses::load(path);
    FUZZ_CHECK(loaded.error.isEmpty() || loaded.addresses.isEmpty(), loaded.error);
    FUZZ_CHECK(loaded.addresses.size() <= typedaddresses::MaxEntries, show(bytes));
    FUZZ_CHECK(QSet<QString>(loaded.addresses.begin(), loaded.addresses.end()).size() == loaded.addresses.size(),
               show(bytes));
    for (const QString &address : loaded.addresses) {
        FUZZ_CHECK(!address.isEmpty() && address == address.trimmed(), address);
        FUZZ_CHECK(address.size() <= typedaddresses::MaxAddressLength, show(bytes));
        for (QChar c : address)
            FUZZ_CHECK(c.unicode() >= 0x20 && c.unicode() != 0x7F, address);
    }

    // What the address box does with a typed address, then the round trip.
    const QStringList list = typedaddresses::remember(loaded.addresses, typed);
    FUZZ_CHECK(list.size() <= typedaddresses::MaxEntries, typed);
    QString error;
    FUZZ_CHECK(typedaddresses::save(path, list, &error), error);
    const typedaddresses::LoadResult again = typedaddresses::load(path);
    FUZZ_CHECK(again.error.isEmpty(), again.error);
    FUZZ_CHECK(again.addresses == list, show(typed.toUtf8()));
}

} // namespace fuzz
