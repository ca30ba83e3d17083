// The hand-over block through which a later start of the program passes its
// command-line arguments to the running copy (see app/singleinstance.h for
// the protocol around it). Layout, 3018 bytes: the running copy's id (its pid,
// 32-bit) at offset 0, the argument count (signed 32-bit, 0..10) at offset 4
// and ten argument slots of 301 bytes from offset 8, each holding at most 300
// bytes of UTF-8 and a zero byte.
//
// The block lives in shared memory that another process writes: reading it
// trusts no count, no terminator and no encoding.
#pragma once

#include <QStringList>

#include <cstddef>
#include <cstdint>

namespace handoverblock {

constexpr int MaxArguments = 10;
constexpr int MaxArgumentBytes = 300;
constexpr int PidOffset = 0;
constexpr int CountOffset = 4;
constexpr int SlotsOffset = 8;
constexpr int SlotSize = MaxArgumentBytes + 1;
constexpr int BlockSize = SlotsOffset + MaxArguments * SlotSize;
static_assert(BlockSize == 3018);

std::int32_t readInt(const unsigned char *block, int offset);
void writeInt(unsigned char *block, int offset, std::int32_t value);

// Writes the count and the slots: the first MaxArguments arguments, each cut
// to MaxArgumentBytes of whole UTF-8 characters.
void writeArguments(unsigned char *block, const QStringList &arguments);

// The arguments as the block holds them: a count outside 0..MaxArguments is
// taken as the nearest bound, a slot without a zero byte ends after
// MaxArgumentBytes, and invalid UTF-8 becomes replacement characters.
QStringList readArguments(const unsigned char *block);

} // namespace handoverblock
