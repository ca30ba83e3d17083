/*
 * Cuts UTF-8 bytes only at character boundaries by backing up over continuation bytes, and trims
 * control characters and spaces from text.
 */
#include "core/textutil.h"

namespace textutil {

static bool isContinuation(char b)
{
    return (static_cast<unsigned char>(b) & 0xC0) == 0x80;
}

bool isUtf8LeadByte(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0xC0;
}

qsizetype utf8SafePrefixLength(const QByteArray &bytes, qsizetype maxBytes)
{
    if (maxBytes <= 0)
        return 0;
    if (bytes.size() <= maxBytes)
        return bytes.size();
    // Example: "aé" is 61 C3 A9; with maxBytes 2, byte 2 (A9) is a continuation byte, so n backs
    // up to 1 and the prefix is "a".
    qsizetype n = maxBytes;
    // Back up while the first byte left out continues a sequence that starts
    // inside the prefix.
    while (n > 0 && isContinuation(bytes.at(n)))
        --n;
    return n;
}

QString cutUtf8(const QString &text, qsizetype maxBytes)
{
    const QByteArray bytes = text.toUtf8();
    return QString::fromUtf8(bytes.left(utf8SafePrefixLength(bytes, maxBytes)));
}

QString trimControl(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Codes 0 to 32 cover the control characters and the space; a string made only of such
    // characters becomes empty.
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

} // namespace textutil
