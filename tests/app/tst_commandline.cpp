// The program's command line as a user meets it: the built program started
// as a real process with --help, --version, a command's --help and options
// it does not know. None of these needs a display or starts a window.

#include "app/commands/commands.h"
#include "core/appinfo.h"
#include "util/testmain.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// What one run of the program gave. exitCode stays -1 when the process did not start, did not
// finish in time or crashed.
struct Ended
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

} // namespace

// Every test starts the built program as a separate process, with a private home and XDG folders
// inside one temporary folder. It then checks the exit code and both output streams.
class TestCommandLine : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Full path of the built rss-submitter, taken from VAREMBRA_TEST_BIN_DIR in initTestCase.
    QString m_program;

    // Each variable points to a folder in m_dir named after it in lower case. For example,
    // XDG_CONFIG_HOME becomes "<tmp>/xdg_config_home", the path
    // unknownOptionPrintsUsageAndExitsTwo searches for a settings file.
    Ended run(const QStringList &arguments)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            const QString dir = m_dir.filePath(QString::fromLatin1(name).toLower());
            QDir().mkpath(dir);
            env.insert(QString::fromLatin1(name), dir);
            // As a session has it: the runtime folder is the user's alone.
            if (qstrcmp(name, "XDG_RUNTIME_DIR") == 0)
                QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // No display at all: these answers must not need one.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // With all three removed, neither a display nor a chosen platform plugin is available to
        // the child.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        process.setProcessEnvironment(env);
        // The working folder is inside m_dir too, so relative files written by the program land
        // there.
        process.setWorkingDirectory(m_dir.path());
        process.start(m_program, arguments);
        Ended ended;
        // Allows 20 s to start and 120 s to finish. On either timeout the process is killed and
        // reaped, and the default Ended is returned: exit code -1 and empty output.
        if (!process.waitForStarted(20000) || !process.waitForFinished(120000)) {
            process.kill();
            process.waitForFinished();
            return ended;
        }
        // A crash is also reported as -1, so a test expecting 0 or 2 fails on it.
        ended.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        ended.out = process.readAllStandardOutput();
        ended.err = process.readAllStandardError();
        return ended;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_program = qEnvironmentVariable("VAREMBRA_TEST_BIN_DIR") + QStringLiteral("/rss-submitter");
        // The failure message shows the path that was tried.
        QVERIFY2(QFile::exists(m_program), qPrintable(m_program));
    }

    void helpListsEveryCommand_data()
    {
        QTest::addColumn<QString>("option");
        QTest::newRow("--help") << QStringLiteral("--help");
        QTest::newRow("-h") << QStringLiteral("-h");
    }
    // Runs once per data row, so the long and short spellings must give the same result.
    void helpListsEveryCommand()
    {
        QFETCH(QString, option);
        const Ended ended = run({option});
        QCOMPARE(ended.exitCode, 0);
        QCOMPARE(ended.err, QByteArray());
        const QString out = QString::fromLocal8Bit(ended.out);
        QVERIFY2(out.startsWith(QStringLiteral("Usage: rss-submitter ")), qPrintable(out));
        QVERIFY(out.contains(QStringLiteral("--version")));
        // One line per command: its name, then its summary.
        const QStringList lines = out.split(QLatin1Char('\n'));
        // Guards against an empty command table, which would let the loop below pass without
        // checking anything.
        QVERIFY(!headlessCommands().empty());
        for (const HeadlessCommand &command : headlessCommands()) {
            const QString name = QString::fromLatin1(command.name);
            bool listed = false;
            for (const QString &line : lines) {
                const QStringList words = line.simplified().split(QLatin1Char(' '));
                // The first word and the ending are compared after whitespace is collapsed.
                // Indentation and column padding therefore don't matter, but the name and the
                // whole summary must be on one line.
                if (words.first() == name && line.simplified().endsWith(QString::fromUtf8(command.summary).simplified()))
                    listed = true;
            }
            QVERIFY2(listed, qPrintable(name + QStringLiteral(" not listed in:\n") + out));
        }
    }

    void versionPrintsNameAndVersion_data()
    {
        QTest::addColumn<QString>("option");
        QTest::newRow("--version") << QStringLiteral("--version");
        QTest::newRow("-v") << QStringLiteral("-v");
    }
    void versionPrintsNameAndVersion()
    {
        QFETCH(QString, option);
        const Ended ended = run({option});
        QCOMPARE(ended.exitCode, 0);
        QCOMPARE(ended.err, QByteArray());
        // Exact text, trailing newline included.
        QCOMPARE(QString::fromLocal8Bit(ended.out), QStringLiteral("Varembra RSS Submitter 1.0\n"));
    }

    void everyCommandHasItsHelp()
    {
        for (const HeadlessCommand &command : headlessCommands()) {
            const QString name = QString::fromLatin1(command.name);
            // Each command is run as "<name> --help". The usage line must name the command
            // followed by a space, so a command whose name is the start of another's cannot match
            // by accident.
            const Ended ended = run({name, QStringLiteral("--help")});
            QVERIFY2(ended.exitCode == 0, qPrintable(name + QLatin1Char(' ') + QString::number(ended.exitCode)));
            QVERIFY2(ended.err.isEmpty(), ended.err.constData());
            QVERIFY2(ended.out.startsWith("Usage: rss-submitter " + name.toLatin1() + ' '), ended.out.constData());
            QVERIFY2(ended.out.contains("--help"), ended.out.constData());
        }
    }

    void fillHelpTellsWhyPasswordStdin()
    {
        const Ended ended = run({QStringLiteral("fill"), QStringLiteral("--help")});
        QCOMPARE(ended.exitCode, 0);
        // Simplified before searching, so line wrapping in the help cannot split "process list".
        const QString out = QString::fromLocal8Bit(ended.out).simplified();
        for (const char *option : {"--mode", "--user", "--password", "--password-stdin", "--category", "--feed-url",
                                   "--email", "--timeout"})
            QVERIFY2(out.contains(QLatin1String(option)), option);
        QVERIFY2(out.contains(QStringLiteral("process list")), qPrintable(out));
    }

    void unknownOptionPrintsUsageAndExitsTwo_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("long") << QStringList{"--bogus"};
        QTest::newRow("short") << QStringList{"-x"};
        // "--open" counts as unknown here. These rows check that the option's position relative to
        // an address doesn't matter and that --version takes no value.
        QTest::newRow("before an address") << QStringList{"--open", "http://127.0.0.1:9/"};
        QTest::newRow("after an address") << QStringList{"http://127.0.0.1:9/", "--nope"};
        QTest::newRow("version with a value") << QStringList{"--version=2"};
    }
    void unknownOptionPrintsUsageAndExitsTwo()
    {
        QFETCH(QStringList, arguments);
        const Ended ended = run(arguments);
        // Exit code 2, nothing on stdout, and usage on stderr.
        QCOMPARE(ended.exitCode, 2);
        QCOMPARE(ended.out, QByteArray());
        QVERIFY2(ended.err.contains("Usage: rss-submitter "), ended.err.constData());
        // Nothing was started: no settings were written anywhere.
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("xdg_config_home/") + appinfo::DataFolderName
                                              + QLatin1Char('/') + appinfo::SettingsFileName)));
    }
};

VAREMBRA_TEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
