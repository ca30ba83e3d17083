// The Debian package as a user gets it: scripts/package.sh builds it from
// the built program, dpkg-deb unpacks it into a scratch folder, every file
// in it is checked, and the unpacked program runs: --version, its fill
// command on a page of a local server, and a first start of its window,
// which copies the shipped site list into the user's folder.

#include "core/appinfo.h"
#include "util/httpserver.h"
#include "util/testmain.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

namespace {

// The outcome of one run. exitCode stays -1 when the process failed to start, timed out or
// crashed, and err then holds the reason when there is one.
struct Ran
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// A program that ends by itself (the test's server is not needed by it).
Ran runTool(const QString &program, const QStringList &arguments, int timeoutMs = 300000)
{
    QProcess process;
    process.start(program, arguments);
    Ran ran;
    // Allows 20 s to start and timeoutMs (300 s by default) to finish. On either failure the
    // process is killed and waited for before returning, so it does not outlive this call.
    if (!process.waitForStarted(20000) || !process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        // The reason goes into err because callers print err as their failure message.
        ran.err = "did not finish: " + program.toLocal8Bit();
        return ran;
    }
    // A crash maps to -1, so callers that check for exitCode == 0 fail on it.
    ran.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    ran.out = process.readAllStandardOutput();
    ran.err = process.readAllStandardError();
    return ran;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file reads as an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The application id. It names the desktop entry, the metainfo file and the icon files, and it is
// the desktop entry's expected Icon value.
const QString kId = QStringLiteral("example.varembra.RssSubmitter");

} // namespace

// initTestCase builds and unpacks the package once, and it starts the server. Every later test
// relies on m_deb, m_root and m_server as set there.
class TestPackage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The source tree, taken from VAREMBRA_SOURCE_DIR; the shipped data files are compared against
    // the files in it.
    QString m_source;
    QString m_deb;
    // m_root is filled in by initTestCase once dpkg-deb has unpacked the package there.
    QString m_root; // the unpacked package
    // The server the fill test loads its page from. It answers from this process's event loop.
    HttpServer m_server;

    // relative is a path inside the package, for example "usr/bin/rss-submitter".
    QString unpacked(const QString &relative) const { return m_root + u'/' + relative; }

    // A scratch user for the unpacked program: its own home and XDG folders.
    QProcessEnvironment userEnvironment(const QString &name) const
    {
        // Starts from the test's own environment, so PATH and library settings carry over.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString home = m_dir.filePath(name);
        for (const char *variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            // Each variable gets a folder under the user's folder, named after the variable in
            // lower case; for user "filluser", XDG_CONFIG_HOME becomes
            // <tmp>/filluser/xdg_config_home.
            const QString dir = home + u'/' + QString::fromLatin1(variable).toLower();
            QDir().mkpath(dir);
            env.insert(QString::fromLatin1(variable), dir);
            // XDG_RUNTIME_DIR is limited to its owner, as the XDG base directory rules require of
            // that folder.
            if (qstrcmp(variable, "XDG_RUNTIME_DIR") == 0)
                QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // With both display variables removed, the program cannot reach a display of the machine
        // running the test.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return env;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_source = qEnvironmentVariable("VAREMBRA_SOURCE_DIR");
        const QString build = qEnvironmentVariable("VAREMBRA_TEST_BIN_DIR");
        QVERIFY(QFile::exists(m_source + QStringLiteral("/scripts/package.sh")));
        const QString out = m_dir.filePath(QStringLiteral("out"));
        // package.sh takes the build folder and an output folder. Its standard error becomes the
        // failure message.
        const Ran packaged = runTool(m_source + QStringLiteral("/scripts/package.sh"), {build, out});
        QVERIFY2(packaged.exitCode == 0, packaged.err.constData());
        const QStringList debs = QDir(out).entryList({QStringLiteral("*.deb")}, QDir::Files);
        // Exactly one package must come out.
        QCOMPARE(debs.size(), 1);
        m_deb = QDir(out).filePath(debs.first());
        // The file name is fixed: package name, appinfo::Version and the amd64 architecture.
        QCOMPARE(debs.first(), QStringLiteral("varembra-rss-submitter_%1_amd64.deb").arg(appinfo::Version));

        m_root = m_dir.filePath(QStringLiteral("root"));
        // dpkg-deb -x unpacks only the file tree, so m_root holds just what the package installs.
        const Ran unpack = runTool(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), m_deb, m_root});
        QVERIFY2(unpack.exitCode == 0, unpack.err.constData());
        QVERIFY(m_server.start());
    }

    void controlFields()
    {
        // dpkg-deb -f prints a single control field. trimmed removes the trailing newline, while a
        // multi-line field such as Description keeps its inner newlines.
        auto field = [this](const QString &name) {
            return QString::fromUtf8(runTool(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), m_deb, name}).out).trimmed();
        };
        QCOMPARE(field(QStringLiteral("Package")), QStringLiteral("varembra-rss-submitter"));
        QCOMPARE(field(QStringLiteral("Version")), appinfo::Version);
        // Requires the "name <user@host>" form.
        QVERIFY(field(QStringLiteral("Maintainer")).contains(QRegularExpression(QStringLiteral(".+ <[^@ ]+@[^@ ]+>"))));
        const QString description = field(QStringLiteral("Description"));
        // More than two lines means a one-line synopsis plus at least two lines of long
        // description.
        QVERIFY2(description.split(u'\n').size() > 2, qPrintable(description));
        // What a fresh Debian 12 needs: the linked libraries (found by
        // dpkg-shlibdeps) and what is loaded at run time.
        const QStringList depends = field(QStringLiteral("Depends")).split(QStringLiteral(", "));
        // Holds the dependency names without their version constraints.
        QStringList names;
        for (const QString &depend : depends)
            names.append(depend.section(u' ', 0, 0));
        // Only names are checked, so any version constraint passes.
        for (const char *needed : {"libc6", "libqt6core6", "libqt6widgets6", "libqt6webenginecore6",
                                   "libqt6webenginewidgets6", "libqt6webenginecore6-bin", "libqt6sql6-sqlite"})
            QVERIFY2(names.contains(QLatin1String(needed)), qPrintable(needed + QStringLiteral(" not in ") + names.join(u',')));
    }

    void everyFileIsThere()
    {
        // The complete list. Any extra or missing file in the unpacked tree fails the comparison
        // below.
        QStringList expected = {
            QStringLiteral("usr/bin/rss-submitter"),
            QStringLiteral("usr/share/varembra-rss-submitter/rsssites.dat"),
            QStringLiteral("usr/share/varembra-rss-submitter/help.htm"),
            QStringLiteral("usr/share/applications/%1.desktop").arg(kId),
            QStringLiteral("usr/share/metainfo/%1.metainfo.xml").arg(kId),
            QStringLiteral("usr/share/icons/hicolor/scalable/apps/%1.svg").arg(kId),
            QStringLiteral("usr/share/icons/hicolor/48x48/apps/%1.png").arg(kId),
            QStringLiteral("usr/share/icons/hicolor/128x128/apps/%1.png").arg(kId),
            QStringLiteral("usr/share/man/man1/rss-submitter.1.gz"),
            QStringLiteral("usr/share/doc/varembra-rss-submitter/copyright"),
        };
        // pingservers.dat is optional: it is expected only when the source tree has one.
        if (QFile::exists(m_source + QStringLiteral("/pingservers.dat")))
            expected.append(QStringLiteral("usr/share/varembra-rss-submitter/pingservers.dat"));
        QStringList found;
        // Hidden files are included, so a stray dot file also breaks the match.
        QDirIterator it(m_root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            found.append(QDir(m_root).relativeFilePath(it.next()));
        // Both lists are sorted because the iterator's order is not fixed.
        found.sort();
        expected.sort();
        QCOMPARE(found, expected);

        QVERIFY(QFileInfo(unpacked("usr/bin/rss-submitter")).isExecutable());
        // The shipped data are the repository's own files.
        for (const QString &name : {QStringLiteral("rsssites.dat"), QStringLiteral("help.htm"), QStringLiteral("pingservers.dat")}) {
            // Files absent from the source tree are skipped. rsssites.dat and help.htm are already
            // required by the list above.
            if (QFile::exists(m_source + u'/' + name))
                QCOMPARE(readFile(unpacked(QStringLiteral("usr/share/varembra-rss-submitter/") + name)),
                         readFile(m_source + u'/' + name));
        }
    }

    void desktopEntry()
    {
        const QString path = unpacked(QStringLiteral("usr/share/applications/%1.desktop").arg(kId));
        const Ran valid = runTool(QStringLiteral("desktop-file-validate"), {path});
        // The entry passes only with exit status 0 and no output, so warnings fail as well.
        QVERIFY2(valid.exitCode == 0 && valid.out.isEmpty(), (valid.out + valid.err).constData());
        // Key=value lines; ';' separates list items, it starts no comment.
        QHash<QString, QString> entry;
        for (const QString &line : QString::fromUtf8(readFile(path)).split(u'\n')) {
            // Lines without '=' and comment lines are skipped. section(1) keeps everything after
            // the first '=', so a value that holds '=' stays whole.
            if (line.contains(u'=') && !line.startsWith(u'#'))
                entry.insert(line.section(u'=', 0, 0), line.section(u'=', 1));
        }
        // %U means the program accepts several addresses at once.
        QCOMPARE(entry.value(QStringLiteral("Exec")), QStringLiteral("rss-submitter %U"));
        QCOMPARE(entry.value(QStringLiteral("Icon")), kId);
        QCOMPARE(entry.value(QStringLiteral("Name")), appinfo::ApplicationTitle);
        // It opens addresses and .url shortcuts given to it.
        const QString types = entry.value(QStringLiteral("MimeType"));
        // Each type is a substring check, so the order of the list does not matter.
        for (const char *type : {"x-scheme-handler/http", "x-scheme-handler/https", "application/x-mswinurl"})
            QVERIFY2(types.contains(QLatin1String(type)), qPrintable(types));
    }

    void appStreamMetadata()
    {
        const QString path = unpacked(QStringLiteral("usr/share/metainfo/%1.metainfo.xml").arg(kId));
        // --no-net keeps the validator from reaching the network.
        const Ran valid = runTool(QStringLiteral("appstreamcli"), {QStringLiteral("validate"), QStringLiteral("--no-net"), path});
        QVERIFY2(valid.exitCode == 0, (valid.out + valid.err).constData());
        const QString xml = QString::fromUtf8(readFile(path));
        QVERIFY(xml.contains(QStringLiteral("<id>%1</id>").arg(kId)));
        QVERIFY(xml.contains(QStringLiteral("<launchable type=\"desktop-id\">%1.desktop</launchable>").arg(kId)));
        QVERIFY(xml.contains(QStringLiteral("<release version=\"%1\"").arg(appinfo::Version)));
        // Requires a default screenshot with a caption and an https image address ending in
        // /docs/screenshot.png.
        QVERIFY(xml.contains(QRegularExpression(QStringLiteral("<screenshot type=\"default\">\\s*<caption>[^<]+</caption>\\s*<image>https://[^<]+/docs/screenshot\\.png</image>"))));
    }

    void iconsAreDrawnAtTheirSizes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("size");
        QTest::newRow("48") << QStringLiteral("usr/share/icons/hicolor/48x48/apps/%1.png").arg(kId) << 48;
        QTest::newRow("128") << QStringLiteral("usr/share/icons/hicolor/128x128/apps/%1.png").arg(kId) << 128;
        // The SVG row expects 128 by 128, the size at which QImage draws it here.
        QTest::newRow("scalable") << QStringLiteral("usr/share/icons/hicolor/scalable/apps/%1.svg").arg(kId) << 128;
    }
    void iconsAreDrawnAtTheirSizes()
    {
        QFETCH(QString, path);
        QFETCH(int, size);
        const QImage image(unpacked(path));
        QVERIFY2(!image.isNull(), qPrintable(path));
        QCOMPARE(image.size(), QSize(size, size));
        // Transparent corners, something drawn in the middle.
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        // The center pixel's alpha must exceed 200 of 255, that is, be nearly opaque.
        QVERIFY(qAlpha(image.pixel(size / 2, size / 2)) > 200);
    }

    void manualPage()
    {
        // gzip -dc writes the unpacked page to standard output and leaves the file as it is.
        const Ran page = runTool(QStringLiteral("gzip"), {QStringLiteral("-dc"), unpacked(QStringLiteral("usr/share/man/man1/rss-submitter.1.gz"))});
        QCOMPARE(page.exitCode, 0);
        const QString text = QString::fromUtf8(page.out);
        // The roff header names the page and puts it in section 1.
        QVERIFY(text.startsWith(QStringLiteral(".TH RSS-SUBMITTER 1 ")));
        QVERIFY(text.contains(QStringLiteral("Varembra RSS Submitter %1").arg(appinfo::Version)));
        // In roff, each '-' is written as "\-", so the options are searched in that escaped form.
        for (const char *option : {"\\-\\-help", "\\-\\-version", "\\-\\-password\\-stdin", "\\-\\-timeout"})
            QVERIFY2(text.contains(QLatin1String(option)), option);
    }

    void unpackedProgramFillsALocalPage()
    {
        // --version prints the product title and a newline, with nothing else.
        QCOMPARE(runTool(unpacked(QStringLiteral("usr/bin/rss-submitter")), {QStringLiteral("--version")}).out,
                 (appinfo::ProductTitle + u'\n').toUtf8());

        // Installed, the feed information is read from the per-user folder.
        const QProcessEnvironment env = userEnvironment(QStringLiteral("filluser"));
        // This is the per-user folder the installed program reads rssetup.ini from; the
        // environment points it into the scratch user.
        const QString folder = env.value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/varembra-rss-submitter");
        QVERIFY(QDir().mkpath(folder));
        QFile ini(folder + QStringLiteral("/rssetup.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // CRLF lines with the Category, URL and EMail keys; the test expects URL and EMail in the
        // filled form below.
        ini.write("[RSS]\r\nCategory=Science\r\nURL=http://installed.example/feed.xml\r\nEMail=me@example.org\r\n");
        ini.close();
        // The form's field names, rss_url and email, are the ones whose filled values are checked
        // below.
        m_server.setPage("/add", "<html><body><p>Add your feed</p><form action=\"/send\" method=\"post\">"
                                 "<input name=\"rss_url\"><input name=\"email\"><input type=\"submit\" value=\"Add\">"
                                 "</form></body></html>");

        QProcess process;
        process.setProcessEnvironment(env);
        // Running from m_dir keeps the working directory apart from usr/bin, which is checked at
        // the end.
        process.setWorkingDirectory(m_dir.path());
        process.start(unpacked(QStringLiteral("usr/bin/rss-submitter")), {QStringLiteral("fill"), m_server.url("/add").toString()});
        QVERIFY(process.waitForStarted(20000));
        // The server answers from this event loop: no blocking wait.
        QTRY_VERIFY_WITH_TIMEOUT(process.state() == QProcess::NotRunning, 120000);
        QCOMPARE(process.exitCode(), 0);
        const QByteArray err = process.readAllStandardError();
        QVERIFY2(err.isEmpty(), err.constData());
        // The output is JSON: the elements of the first document as name and value pairs,
        // collected into values by name.
        const QJsonObject json = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
        QHash<QString, QString> values;
        for (const QJsonValue &e : json.value("documents").toArray().at(0).toObject().value("elements").toArray())
            values.insert(e.toObject().value("name").toString(), e.toObject().value("value").toString());
        QCOMPARE(values.value("rss_url"), QStringLiteral("http://installed.example/feed.xml"));
        QCOMPARE(values.value("email"), QStringLiteral("me@example.org"));
        // Nothing was written beside the unpacked program.
        QCOMPARE(QDir(unpacked(QStringLiteral("usr/bin"))).entryList(QDir::Files), QStringList{"rss-submitter"});
    }

    void firstStartCopiesTheShippedSiteList()
    {
        // A second scratch user, so this start sees none of the fill test's files.
        const QProcessEnvironment env = userEnvironment(QStringLiteral("guiuser"));
        const QString folder = env.value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/varembra-rss-submitter");
        const QString cwd = m_dir.filePath(QStringLiteral("guicwd"));
        QVERIFY(QDir().mkpath(cwd));
        QVERIFY(QDir().mkpath(folder));
        // No home page at start: nothing leaves this machine.
        QFile ini(folder + QStringLiteral("/vuduradeze.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Internet Config]\r\nOption=0\r\n");
        ini.close();

        QProcess process;
        QProcessEnvironment offscreen = env;
        // The offscreen platform lets the window start without a display.
        offscreen.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(offscreen);
        // The program runs from an empty folder of its own, which must still be empty after it
        // ends.
        process.setWorkingDirectory(cwd);
        process.start(unpacked(QStringLiteral("usr/bin/rss-submitter")), QStringList());
        QVERIFY(process.waitForStarted(20000));
        const QString copy = folder + QStringLiteral("/rsssites.dat");
        const QByteArray shipped = readFile(unpacked(QStringLiteral("usr/share/varembra-rss-submitter/rsssites.dat")));
        // Polls for up to 120 s until the copy matches the shipped file byte for byte.
        QTRY_COMPARE_WITH_TIMEOUT(readFile(copy), shipped, 120000);
        // The copy must be writable by its owner.
        QVERIFY(QFileInfo(copy).permissions() & QFile::WriteOwner);
        // When the package ships pingservers.dat, it must be copied as well; this wait uses
        // QTRY_COMPARE's default timeout.
        if (QFile::exists(m_source + QStringLiteral("/pingservers.dat")))
            QTRY_COMPARE(readFile(folder + QStringLiteral("/pingservers.dat")),
                         readFile(unpacked(QStringLiteral("usr/share/varembra-rss-submitter/pingservers.dat"))));
        // Ended (the signal may come before its start-up has set up the
        // quiet ending): nothing of it was written in the current directory.
        ::kill(pid_t(process.processId()), SIGTERM);
        // Allows 60 s for the program to end after SIGTERM.
        QTRY_VERIFY_WITH_TIMEOUT(process.state() == QProcess::NotRunning, 60000);
        // Only files are counted; a folder created there would not fail this check.
        QVERIFY(QDir(cwd).entryList(QDir::Files).isEmpty());
    }
};

VAREMBRA_TEST_MAIN(TestPackage)
#include "tst_package.moc"
