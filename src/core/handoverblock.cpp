/*
 * Packs a list of arguments into a fixed byte block and reads them back. Every count and length is
 * clamped, so a block written by another process cannot make a read run past it. Both functions
 * need a block of at least BlockSize bytes.
 */
#include "core/handoverblock.h"

#include "core/textutil.h"

#include <QByteArray>

#include <cstring>

namespace handoverblock {

std::int32_t readInt(const unsigned char *block, int offset)
{
    std::int32_t value;
    std::memcpy(&value, block + offset, sizeof value);
    return value;
}

void writeInt(unsigned char *block, int offset, std::int32_t value)
{
    std::memcpy(block + offset, &value, sizeof value);
}

void writeArguments(unsigned char *block, const QStringList &arguments)
{
    const int count = int(qMin<qsizetype>(arguments.size(), MaxArguments));
    writeInt(block, CountOffset, count);
    for (int i = 0; i < count; ++i) {
        const QByteArray utf8 = arguments.at(i).toUtf8();
        const qsizetype n = textutil::utf8SafePrefixLength(utf8, MaxArgumentBytes);
        unsigned char *slot = block + SlotsOffset + i * SlotSize;
        std::memcpy(slot, utf8.constData(), size_t(n));
        // n is at most 300, so the zero byte lands inside the 301-byte slot. Slots past the count
        // keep their old bytes, and readers go by the count.
        slot[n] = 0;
    }
}

QStringList readArguments(const unsigned char *block)
{
    const int count = qBound(0, int(readInt(block, CountOffset)), MaxArguments);
    QStringList list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        const char *slot = reinterpret_cast<const char *>(block + SlotsOffset + i * SlotSize);
        list.append(QString::fromUtf8(slot, qstrnlen(slot, MaxArgumentBytes)));
    }
    return list;
}

} // namespace handoverblock
