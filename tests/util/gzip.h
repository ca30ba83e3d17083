// gzip framing around zlib's deflate, so a test server can send a
// "Content-Encoding: gzip" body without an external tool.
#pragma once

#include <QByteArray>
#include <QtEndian>

inline quint32 gzipCrc32(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char ch : data) {
        crc ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline QByteArray gzipCompress(const QByteArray &data)
{
    // qCompress: 4-byte length, 2-byte zlib header, raw deflate, 4-byte Adler-32.
    const QByteArray z = qCompress(data, 9);
    const QByteArray deflate = z.mid(6, z.size() - 6 - 4);
    QByteArray out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\xff", 10);
    out += deflate;
    char tail[8];
    qToLittleEndian<quint32>(gzipCrc32(data), tail);
    qToLittleEndian<quint32>(quint32(data.size()), tail + 4);
    out += QByteArray(tail, 8);
    return out;
}
