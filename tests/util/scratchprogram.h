// A copy of the built program in a scratch folder of its own, run as a real
// process: the folder is its program directory (rssetup.ini), its working
// directory (rsssites.dat, pingservers.dat) and home of its HOME and XDG
// folders (the ledger), so no run sees the user's files or another test's.
#pragma once

#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

struct ProgramRun
{
    int exitCode = -2; // -2: did not start or end, -1: crashed
    QByteArray out;
    QByteArray err;

    QJsonObject json() const { return QJsonDocument::fromJson(out).object(); }
    bool isJson() const { return QJsonDocument::fromJson(out).isObject(); }
};

class ScratchProgram
{
public:
    // Copies the built program under `name`; false when it is not there.
    bool setUp(const QString &name)
    {
        const QString built = qEnvironmentVariable("VAREMBRA_TEST_BIN_DIR") + QStringLiteral("/rss-submitter");
        m_program = m_dir.filePath(name);
        return m_dir.isValid() && QFile::exists(built) && QFile::copy(built, m_program);
    }

    QString path(const QString &file) const { return m_dir.filePath(file); }

    bool write(const QString &file, const QByteArray &bytes) const
    {
        QFile f(path(file));
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }

    // Runs the program; the calling test's servers keep answering meanwhile.
    ProgramRun run(const QStringList &arguments) const
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
            const QString dir = m_dir.filePath(QString::fromLatin1(name).toLower());
            QDir().mkpath(dir);
            env.insert(QString::fromLatin1(name), dir);
        }
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(m_dir.path());
        process.start(m_program, arguments);
        ProgramRun run;
        if (!process.waitForStarted(20000))
            return run;
        // The test's servers answer from this event loop, so no blocking wait;
        // the timer is a safety net only.
        QEventLoop loop;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        if (process.state() != QProcess::NotRunning)
            loop.exec();
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
            return run;
        }
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = process.readAllStandardOutput();
        run.err = process.readAllStandardError();
        return run;
    }

private:
    QTemporaryDir m_dir;
    QString m_program;
};
