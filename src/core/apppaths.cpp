/*
 * Resolves where the program's settings, lists and help page live, and works out the program
 * directory once, caching it. g_userFolder records whether the per-user folder was picked.
 * listFile and copyShippedList call programDirectory() before reading that flag, so the rule has
 * run before they trust it. setProgramDirectory and setExecutableDirectoryForTesting clear or
 * replace the cached result. Paths are built by plain string joining, so the cached directory
 * always ends in "/".
 */
#include "core/apppaths.h"

#include "core/appinfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace {
// Empty means not worked out yet; otherwise it ends with a separator.
QString g_programDirectory;
// True when the rule (not a test) chose the per-user folder.
bool g_userFolder = false;
// Empty means the real executable directory is used.
QString g_executableDirectory;

QString withSeparator(QString dir)
{
    if (!dir.endsWith(u'/'))
        dir += u'/';
    return dir;
}

QString executableDirectory()
{
    return g_executableDirectory.isEmpty() ? QCoreApplication::applicationDirPath() : g_executableDirectory;
}

QString inCurrentDirectory(const QString &fileName)
{
    return QDir::current().filePath(fileName);
}
} // namespace

namespace apppaths {

QString programDirectory()
{
    if (!g_programDirectory.isEmpty())
        return g_programDirectory;
    const QString exeDir = executableDirectory();
    // An installed program keeps the user's files out of its own folder even
    // where that folder could be written (a start as root).
    if (!exeDir.isEmpty() && sharedDirectory().isEmpty()
        && ::access(QFile::encodeName(exeDir).constData(), W_OK) == 0) {
        g_programDirectory = withSeparator(exeDir);
        g_userFolder = false;
    } else {
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        const QString dir = config + u'/' + appinfo::DataFolderName;
        // The folder is created on first use, so settings files can be written there right away.
        QDir().mkpath(dir);
        g_programDirectory = withSeparator(dir);
        g_userFolder = true;
    }
    return g_programDirectory;
}

void setProgramDirectory(const QString &dir)
{
    // An empty dir clears the cache, and the next programDirectory() call applies the rule again.
    g_programDirectory = dir.isEmpty() ? QString() : withSeparator(dir);
    g_userFolder = false;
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

QString sharedDirectory()
{
    const QString exeDir = executableDirectory();
    // An executable in <prefix>/bin gives <prefix>/share/varembra-rss-submitter, which is kept
    // only when that folder exists.
    if (exeDir.isEmpty() || QFileInfo(exeDir).fileName() != QLatin1String("bin"))
        return QString();
    const QString shared = QDir::cleanPath(exeDir + QStringLiteral("/../share/") + appinfo::DataFolderName);
    return QFileInfo(shared).isDir() ? shared : QString();
}

QString shippedFile(const QString &fileName)
{
    const QString shared = sharedDirectory();
    if (shared.isEmpty())
        return QString();
    const QString path = shared + u'/' + fileName;
    return QFileInfo(path).isFile() ? path : QString();
}

QString listFile(const QString &fileName)
{
    const QString here = inCurrentDirectory(fileName);
    // Called before the flag is tested, so g_userFolder holds the rule's result rather than a
    // stale default.
    const QString folder = programDirectory();
    if (QFileInfo::exists(here) || !g_userFolder)
        return here;
    return folder + fileName;
}

QString siteListFile()
{
    return listFile(appinfo::SiteListFileName);
}

QString helpFile()
{
    const QString here = inCurrentDirectory(appinfo::HelpFileName);
    if (QFileInfo::exists(here))
        return here;
    const QString shipped = shippedFile(appinfo::HelpFileName);
    // With neither copy present, the missing current-directory path is still returned, so callers
    // always get a path.
    return shipped.isEmpty() ? here : shipped;
}

bool copyShippedList(const QString &fileName)
{
    const QString folder = programDirectory();
    if (!g_userFolder)
        return false;
    const QString target = folder + fileName;
    const QString shipped = shippedFile(fileName);
    // QFileInfo::exists is false for a dangling link, which copy() would
    // follow: nothing is written where any entry of that name stands.
    if (shipped.isEmpty() || QFileInfo(target).isSymLink() || QFileInfo::exists(target))
        return false;
    if (!QFile::copy(shipped, target))
        return false;
    // The shipped file is read-only; the user's copy is the user's to update.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return true;
}

// The cache is cleared too, so the next call applies the rule against the new directory.
void setExecutableDirectoryForTesting(const QString &dir)
{
    g_executableDirectory = dir;
    g_programDirectory.clear();
    g_userFolder = false;
}

} // namespace apppaths
