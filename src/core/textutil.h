// Helpers for the program's 8-bit text (UTF-8 here): cutting by bytes never
// splits a multi-byte character.
#pragma once

#include <QByteArray>
#include <QString>

namespace textutil {

// Length of the longest prefix of `bytes` that is at most `maxBytes` long and
// does not end inside a UTF-8 sequence.
qsizetype utf8SafePrefixLength(const QByteArray &bytes, qsizetype maxBytes);

// `text` cut to at most `maxBytes` bytes of its UTF-8 form, whole characters only.
QString cutUtf8(const QString &text, qsizetype maxBytes);

// True when the byte at `pos` starts a multi-byte UTF-8 sequence (a lead byte).
bool isUtf8LeadByte(char byte);

// Removes characters with codes 0 to 32 from both ends.
QString trimControl(const QString &text);

} // namespace textutil
