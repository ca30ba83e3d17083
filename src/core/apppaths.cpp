#include "core/apppaths.h"

#include "core/appinfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace {
QString g_programDirectory;

QString withSeparator(QString dir)
{
    if (!dir.endsWith(u'/'))
        dir += u'/';
    return dir;
}
} // namespace

namespace apppaths {

QString programDirectory()
{
    if (!g_programDirectory.isEmpty())
        return g_programDirectory;
    const QString exeDir = QCoreApplication::applicationDirPath();
    if (!exeDir.isEmpty() && ::access(QFile::encodeName(exeDir).constData(), W_OK) == 0) {
        g_programDirectory = withSeparator(exeDir);
    } else {
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        const QString dir = config + u'/' + appinfo::DataFolderName;
        QDir().mkpath(dir);
        g_programDirectory = withSeparator(dir);
    }
    return g_programDirectory;
}

void setProgramDirectory(const QString &dir)
{
    g_programDirectory = dir.isEmpty() ? QString() : withSeparator(dir);
}

QString settingsFile(const QString &fileName)
{
    return programDirectory() + fileName;
}

QString dataDirectory()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + u'/' + appinfo::DataFolderName;
    QDir().mkpath(dir);
    return dir;
}

} // namespace apppaths
