/*
 * Reports a broken check by printing it and throwing, and keeps one temporary folder per process
 * where targets write the files they parse and read them back.
 */
#include "fuzzcheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace fuzz {

void fail(const char *file, int line, const char *condition, const QString &detail)
{
    // The message is printed before the throw, so it still shows when a caller catches the
    // failure.
    const std::string text = std::string(file) + ':' + std::to_string(line) + ": " + condition + " failed: "
        + detail.toStdString();
    std::fprintf(stderr, "%s\n", text.c_str());
    throw Failure(text);
}

const QString &scratchDir()
{
    // Made on the first call only, in /dev/shm when that is a writable folder. The static owner
    // keeps the folder until the process exits.
    static const std::unique_ptr<QTemporaryDir> dir = [] {
        const QString shm = QStringLiteral("/dev/shm");
        const QFileInfo info(shm);
        auto d = std::make_unique<QTemporaryDir>(
            (info.isDir() && info.isWritable() ? shm : QDir::tempPath()) + QStringLiteral("/varembra-fuzz-XXXXXX"));
        if (!d->isValid())
            throw Failure("no scratch folder");
        return d;
    }();
    static const QString path = dir->path();
    return path;
}

QString writeScratchFile(const QString &name, const QByteArray &bytes)
{
    const QString path = scratchDir() + QLatin1Char('/') + name;
    QFile file(path);
    // Truncate makes a second write under the same name replace the earlier contents.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw Failure("cannot write the scratch file");
    return path;
}

QByteArray readScratchFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace fuzz
