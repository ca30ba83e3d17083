// Small pieces the headless commands share.
#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdio>
#include <optional>

namespace commandoutput {

inline void writeOut(FILE *stream, const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

// "--timeout SECONDS": a positive number of seconds (fractions allowed), at
// most a day; nothing when the text is not one.
inline std::optional<std::chrono::milliseconds> parseSeconds(const QString &text)
{
    bool ok = false;
    const double seconds = text.trimmed().toDouble(&ok);
    if (!ok || !(seconds > 0) || seconds > 86400)
        return std::nullopt;
    const auto ms = std::chrono::milliseconds(qint64(seconds * 1000.0 + 0.5));
    if (ms.count() < 1)
        return std::nullopt;
    return ms;
}

} // namespace commandoutput
