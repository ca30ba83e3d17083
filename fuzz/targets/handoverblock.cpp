// The hand-over block as another process may have left it: any count, slots
// without terminators, any bytes. Reading gives at most ten arguments of at
// most 300 bytes each; arguments written and read back are the same (cut to
// whole characters).
#include "fuzzcheck.h"
#include "targets.h"

#include "core/handoverblock.h"

#include <QByteArray>

#include <vector>

namespace fuzz {

void handOverBlock(const std::uint8_t *data, std::size_t size)
{
    using namespace handoverblock;
    // The block exactly as shared memory holds it; a short input leaves the
    // rest zero, as a freshly sized block reads.
    std::vector<unsigned char> block(BlockSize, 0);
    std::copy(data, data + std::min<std::size_t>(size, BlockSize), block.begin());

    const QStringList read = readArguments(block.data());
    FUZZ_CHECK(read.size() <= MaxArguments, QString::number(read.size()));
    const std::int32_t count = readInt(block.data(), CountOffset);
    FUZZ_CHECK(read.size() == qBound(0, int(count), MaxArguments), QString::number(count));
    for (const QString &argument : read)
        FUZZ_CHECK(argument.toUtf8().size() <= MaxArgumentBytes * 3, argument);

    // Another start writes the arguments it got from the input's tail.
    if (size <= std::size_t(BlockSize))
        return;
    const QByteArray tail(reinterpret_cast<const char *>(data + BlockSize), qsizetype(size - BlockSize));
    QStringList arguments;
    for (const QByteArray &part : tail.split('\x01'))
        arguments.append(QString::fromUtf8(part));
    const qint32 pid = readInt(block.data(), PidOffset);
    writeArguments(block.data(), arguments);
    FUZZ_CHECK(readInt(block.data(), PidOffset) == pid, QStringLiteral("the pid changed"));
    const QStringList back = readArguments(block.data());
    FUZZ_CHECK(back.size() == qMin<qsizetype>(arguments.size(), MaxArguments), QString::number(back.size()));
    for (qsizetype i = 0; i < back.size(); ++i) {
        const QByteArray utf8 = arguments[i].toUtf8();
        // A zero byte in an argument ends it in its slot.
        const QByteArray expected = utf8.left(utf8.indexOf('\0') < 0 ? utf8.size() : utf8.indexOf('\0'));
        const QByteArray got = back[i].toUtf8();
        FUZZ_CHECK(got.size() <= MaxArgumentBytes, back[i]);
        FUZZ_CHECK(expected.startsWith(got), back[i]);
        FUZZ_CHECK(expected.size() <= MaxArgumentBytes ? got == expected : got.size() > MaxArgumentBytes - 4,
                   back[i]);
    }
}

} // namespace fuzz
