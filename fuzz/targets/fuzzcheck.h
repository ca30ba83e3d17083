// What the fuzz targets share: the check that turns a broken invariant into a
// failure (under libFuzzer an uncaught exception aborts: a crash report with
// the input; the regression test catches it and fails), and a scratch folder
// for the parsers that read files.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace fuzz {

struct Failure : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const char *file, int line, const char *condition, const QString &detail);

// A folder private to this process, in memory when /dev/shm is there.
const QString &scratchDir();
// Writes `bytes` to a file of that folder and returns its path.
QString writeScratchFile(const QString &name, const QByteArray &bytes);
QByteArray readScratchFile(const QString &path);

} // namespace fuzz

#define FUZZ_CHECK(condition, detail)                                                                     \
    do {                                                                                                  \
        if (!(condition))                                                                                 \
            ::fuzz::fail(__FILE__, __LINE__, #condition, (detail));                                       \
    } while (false)

namespace fuzz {

// Takes a fuzz input apart: short length-prefixed fields first, the rest last.
class Input
{
public:
    Input(const std::uint8_t *data, std::size_t size) : m_data(data), m_size(size) {}

    // One byte as a number (0 when the input is used up).
    int byte()
    {
        return m_pos < m_size ? m_data[m_pos++] : 0;
    }
    // A field of up to `maxLength` bytes whose length is the next byte.
    QByteArray field(int maxLength)
    {
        const std::size_t n = std::size_t(byte() % (maxLength + 1));
        return take(n);
    }
    QByteArray rest() { return take(m_size - m_pos); }

private:
    QByteArray take(std::size_t n)
    {
        n = n < m_size - m_pos ? n : m_size - m_pos;
        QByteArray bytes(reinterpret_cast<const char *>(m_data + m_pos), qsizetype(n));
        m_pos += n;
        return bytes;
    }

    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

inline QString show(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.left(200).toPercentEncoding(" =[];/:"));
}

} // namespace fuzz
