// Small pieces the headless commands share.
#pragma once

#include <QByteArray>
#include <QCommandLineParser>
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

// The parser's help with the command named as the user types it: the
// parser itself knows only the program file's name.
inline QString usageText(const QCommandLineParser &parser, const QString &command)
{
    QString help = parser.helpText();
    const qsizetype lineEnd = help.indexOf(QLatin1Char('\n'));
    const QString first = help.left(lineEnd);
    const qsizetype options = first.indexOf(QLatin1String(" ["));
    help.replace(0, options < 0 ? lineEnd : options, QStringLiteral("Usage: rss-submitter ") + command);
    return help;
}

} // namespace commandoutput
