// The single running copy, tested with real processes: each test copies the
// probe program (tests/helpers/instance_probe.cpp) under a file name of its
// own, so tests never meet each other or a running application.
#include "app/singleinstance.h"
#include "core/apperror.h"

#include "util/testmain.h"
#include "util/webutil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>
#include <QWidget>

#include <fcntl.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace {

QStringList toStringList(const QJsonValue &value)
{
    QStringList list;
    for (const QJsonValue &v : value.toArray())
        list.append(v.toString());
    return list;
}

// A start that waited for a gone copy would take 10 s; a start that does not
// wait takes the time of a program start, which may be long on a busy machine.
constexpr qint64 NoWaitBoundMs = 5000;

QString repeated(char c, int n)
{
    return QString(n, QLatin1Char(c));
}

} // namespace

class TestOneInstance : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_name; // the probe copy's file name: names the shared objects
    QString m_exe;
    QString m_log;
    std::vector<std::unique_ptr<QProcess>> m_processes;
    QHash<QProcess *, qint64> m_pids; // processId() is 0 once a process ended
    QStringList m_extraNames;
    QStringList m_blockers;

    QString copyProbe(const QString &dir, const QString &name)
    {
        const QString path = dir + QLatin1Char('/') + name;
        if (!QFile::copy(QStringLiteral(INSTANCE_PROBE_PATH), path))
            return {};
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
        return path;
    }

    QProcess *start(const QStringList &arguments, const QString &exe = {})
    {
        auto process = std::make_unique<QProcess>();
        process->setProgram(exe.isEmpty() ? m_exe : exe);
        process->setArguments(arguments);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VAREMBRA_PROBE_LOG"), m_log);
        process->setProcessEnvironment(env);
        process->start();
        process->waitForStarted();
        QProcess *p = process.get();
        m_pids.insert(p, p->processId());
        m_processes.push_back(std::move(process));
        return p;
    }

    QList<QJsonObject> entries(const QString &event, qint64 pid = 0) const
    {
        QList<QJsonObject> list;
        QFile file(m_log);
        if (!file.open(QIODevice::ReadOnly))
            return list;
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            if (o.value(QStringLiteral("event")).toString() == event
                && (pid == 0 || o.value(QStringLiteral("pid")).toInteger() == pid))
                list.append(o);
        }
        return list;
    }

    qint64 pidOf(QProcess *p) const { return m_pids.value(p, -1); }

    bool isRunning(QProcess *p) const { return !entries(QStringLiteral("running"), pidOf(p)).isEmpty(); }

    QList<QStringList> received(qint64 pid = 0) const
    {
        QList<QStringList> list;
        for (const QJsonObject &o : entries(QStringLiteral("received"), pid))
            list.append(toStringList(o.value(QStringLiteral("args"))));
        return list;
    }

    // Starts the first copy and waits until it runs.
    QProcess *startRunningCopy(const QStringList &arguments = {})
    {
        QProcess *p = start(arguments);
        if (!p->waitForStarted())
            return nullptr;
        QTRY_VERIFY_WITH_TIMEOUT_NOFAIL(isRunning(p), 20000);
        return isRunning(p) ? p : nullptr;
    }

    // Writes a block naming `pid` as the running copy and a free semaphore,
    // as a copy that ended without clearing them leaves them.
    bool writeLeftoverBlock(qint32 pid)
    {
        const QByteArray shmName = TOneInstance::sharedMemoryName(m_name).toUtf8();
        const int fd = ::shm_open(shmName.constData(), O_RDWR | O_CREAT, 0600);
        if (fd < 0 || ::ftruncate(fd, TOneInstance::BlockSize) != 0)
            return false;
        void *view = ::mmap(nullptr, TOneInstance::BlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        ::close(fd);
        if (view == MAP_FAILED)
            return false;
        std::memcpy(view, &pid, sizeof pid);
        ::munmap(view, TOneInstance::BlockSize);
        sem_t *sem = ::sem_open(TOneInstance::semaphoreName(m_name).toUtf8().constData(), O_CREAT, 0600, 1);
        if (sem == SEM_FAILED)
            return false;
        ::sem_close(sem);
        return true;
    }

    // A directory where glibc keeps the named object makes opening it fail
    // even for root.
    bool blockName(const QString &posixName, const QString &prefix)
    {
        const QString path = QStringLiteral("/dev/shm/") + prefix + posixName.mid(1);
        if (!QDir().mkpath(path))
            return false;
        m_blockers.append(path);
        return true;
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // Sockets of this test's copies live in its own folder.
        qputenv("XDG_RUNTIME_DIR", m_dir->path().toLocal8Bit());
        m_name = QStringLiteral("probe-") + QUuid::createUuid().toString(QUuid::Id128).left(10);
        m_exe = copyProbe(m_dir->path(), m_name);
        QVERIFY(!m_exe.isEmpty());
        m_log = m_dir->filePath(QStringLiteral("log.jsonl"));
    }

    void cleanup()
    {
        for (auto &p : m_processes) {
            if (p->state() != QProcess::NotRunning) {
                ::kill(pid_t(pidOf(p.get())), SIGKILL);
                p->waitForFinished(5000);
            }
        }
        m_processes.clear();
        m_pids.clear();
        for (const QString &blocker : std::as_const(m_blockers))
            QDir(blocker).removeRecursively();
        m_blockers.clear();
        TOneInstance::removeNames(m_name);
        for (const QString &name : std::as_const(m_extraNames))
            TOneInstance::removeNames(name);
        m_extraNames.clear();
        m_dir.reset();
    }

    void handsOverArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("expected");

        const QStringList three{QStringLiteral("first arg"), QStringLiteral("--second"),
                                QStringLiteral("http://127.0.0.1/?q=1&r=2")};
        QTest::newRow("three") << three << three;

        QStringList twelve;
        for (int i = 1; i <= 12; ++i)
            twelve.append(QStringLiteral("arg%1").arg(i));
        QTest::newRow("twelve arrive as ten") << twelve << twelve.mid(0, 10);

        QTest::newRow("400 characters cut to 300")
            << QStringList{repeated('a', 100) + repeated('b', 300)} << QStringList{repeated('a', 100) + repeated('b', 200)};

        // "é" takes two bytes; the cut at 300 bytes would fall inside it.
        QTest::newRow("cut never splits a character")
            << QStringList{repeated('x', 299) + QString::fromUtf8("éz")} << QStringList{repeated('x', 299)};

        QTest::newRow("non-ASCII kept") << QStringList{QString::fromUtf8("/tmp/Übersicht €.htm")}
                                        << QStringList{QString::fromUtf8("/tmp/Übersicht €.htm")};

        QTest::newRow("no arguments") << QStringList{} << QStringList{};
    }

    void handsOverArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, expected);

        QProcess *first = startRunningCopy({QStringLiteral("own")});
        QVERIFY(first);
        QProcess *second = start(arguments);
        QVERIFY(second->waitForFinished(30000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QVERIFY(!isRunning(second));

        QTRY_COMPARE(received(pidOf(first)), QList<QStringList>{expected});
        // The running copy was minimized; a hand-over restores it.
        QCOMPARE(entries(QStringLiteral("received")).first().value(QStringLiteral("minimized")).toBool(), false);
    }

    void bringsWindowToFront_data()
    {
        QTest::addColumn<bool>("showOnNewInstance");
        QTest::newRow("shown") << true;
        QTest::newRow("left alone") << false;
    }

    // The running copy in this process, a later start as a real process.
    void bringsWindowToFront()
    {
        QFETCH(bool, showOnNewInstance);
        QWidget window;
        window.showMinimized();
        QVERIFY(window.isMinimized());

        TOneInstance one(nullptr, m_name);
        QCOMPARE(one.objectName(), QStringLiteral("OneInstance"));
        QVERIFY(one.ShowOnNewInstance);
        one.ShowOnNewInstance = showOnNewInstance;
        one.setWindow(&window);
        QVERIFY(one.check({QStringLiteral("ignored")}));
        QVERIFY(one.isRunningCopy());
        QSignalSpy spy(&one, &TOneInstance::instanceStarted);

        QProcess *later = start({});
        QVERIFY(spy.wait(30000));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toStringList(), QStringList());
        QCOMPARE(window.isMinimized(), !showOnNewInstance);
        QVERIFY(later->waitForFinished(30000));
        QCOMPARE(later->exitCode(), 0);
    }

    void manyLaterStartsAtOnce()
    {
        QProcess *first = startRunningCopy();
        QVERIFY(first);
        QStringList expected;
        QList<QProcess *> later;
        for (int i = 0; i < 20; ++i) {
            expected.append(QStringLiteral("arg-%1").arg(i, 2, 10, QLatin1Char('0')));
            later.append(start({expected.last()}));
        }
        for (QProcess *p : std::as_const(later)) {
            QVERIFY(p->waitForFinished(60000));
            QCOMPARE(p->exitStatus(), QProcess::NormalExit);
            QCOMPARE(p->exitCode(), 0);
        }
        QTRY_COMPARE(received(pidOf(first)).size(), 20);
        QStringList arrived;
        for (const QStringList &list : received()) {
            QCOMPARE(list.size(), 1);
            arrived.append(list.first());
        }
        arrived.sort();
        QCOMPARE(arrived, expected);
        QCOMPARE(entries(QStringLiteral("running")).size(), 1);
    }

    // A running copy that hangs: the next start waits out the answer time and
    // then runs as a copy of its own, and later starts come to it.
    void stoppedRunningCopyIsTakenOver()
    {
        QProcess *first = startRunningCopy();
        QVERIFY(first);
        QCOMPARE(::kill(pid_t(pidOf(first)), SIGSTOP), 0);

        QElapsedTimer timer;
        timer.start();
        QProcess *second = start({QStringLiteral("own-1"), QStringLiteral("own-2")});
        QTRY_VERIFY_WITH_TIMEOUT(isRunning(second), 30000);
        const qint64 waited = timer.elapsed();
        QVERIFY2(waited >= 9000 && waited < 25000, QByteArray::number(waited));
        QCOMPARE(toStringList(entries(QStringLiteral("running"), pidOf(second)).first().value(QStringLiteral("args"))),
                 (QStringList{QStringLiteral("own-1"), QStringLiteral("own-2")}));

        QProcess *third = start({QStringLiteral("next")});
        QVERIFY(third->waitForFinished(30000));
        QCOMPARE(third->exitCode(), 0);
        QTRY_COMPARE(received(pidOf(second)), QList<QStringList>{{QStringLiteral("next")}});

        // Woken up, the first copy finds the late hand-over taken over and
        // leaves it alone; hand-overs still go to the second.
        QCOMPARE(::kill(pid_t(pidOf(first)), SIGCONT), 0);
        QProcess *fourth = start({QStringLiteral("after")});
        QVERIFY(fourth->waitForFinished(30000));
        QCOMPARE(fourth->exitCode(), 0);
        QTRY_COMPARE(received(pidOf(second)).size(), 2);
        QCOMPARE(received(pidOf(second)).last(), QStringList{QStringLiteral("after")});
        QCOMPARE(received(pidOf(first)), QList<QStringList>());
    }

    void killedRunningCopyNeverDelays_data()
    {
        QTest::addColumn<bool>("unitHeld");
        QTest::newRow("block free") << false;
        // A later start that died while holding the block leaves the semaphore
        // taken; the next running copy repairs it.
        QTest::newRow("unit left taken") << true;
    }

    void killedRunningCopyNeverDelays()
    {
        QFETCH(bool, unitHeld);
        QProcess *first = startRunningCopy();
        QVERIFY(first);
        ::kill(pid_t(pidOf(first)), SIGKILL);
        QVERIFY(first->waitForFinished(5000));
        if (unitHeld) {
            sem_t *sem = ::sem_open(TOneInstance::semaphoreName(m_name).toUtf8().constData(), 0);
            QVERIFY(sem != SEM_FAILED);
            QCOMPARE(::sem_trywait(sem), 0);
            ::sem_close(sem);
        }

        QElapsedTimer timer;
        timer.start();
        QProcess *second = start({QStringLiteral("mine")});
        QTRY_VERIFY_WITH_TIMEOUT(isRunning(second), 20000);
        QVERIFY2(timer.elapsed() < NoWaitBoundMs, QByteArray::number(timer.elapsed()));
        QCOMPARE(toStringList(entries(QStringLiteral("running"), pidOf(second)).first().value(QStringLiteral("args"))),
                 QStringList{QStringLiteral("mine")});

        // The new running copy answers at once, so the block is free again.
        timer.restart();
        QProcess *third = start({QStringLiteral("x")});
        QVERIFY(third->waitForFinished(30000));
        QCOMPARE(third->exitCode(), 0);
        QVERIFY2(timer.elapsed() < NoWaitBoundMs, QByteArray::number(timer.elapsed()));
        QTRY_COMPARE(received(pidOf(second)), QList<QStringList>{{QStringLiteral("x")}});
    }

    // The running copy dies while a later start waits for its answer: the
    // later start notices at once and runs with its own arguments.
    void killedWhileAnswerAwaited()
    {
        QProcess *first = startRunningCopy();
        QVERIFY(first);
        QCOMPARE(::kill(pid_t(pidOf(first)), SIGSTOP), 0);
        QProcess *second = start({QStringLiteral("w")});

        // The later start holds the block once the semaphore reads 0.
        sem_t *sem = ::sem_open(TOneInstance::semaphoreName(m_name).toUtf8().constData(), 0);
        QVERIFY(sem != SEM_FAILED);
        const auto blockTaken = [sem] {
            int value = -1;
            return ::sem_getvalue(sem, &value) == 0 && value == 0;
        };
        QTRY_VERIFY_WITH_TIMEOUT(blockTaken(), 8000);
        ::sem_close(sem);
        QVERIFY(!isRunning(second));

        QElapsedTimer timer;
        timer.start();
        ::kill(pid_t(pidOf(first)), SIGKILL);
        QTRY_VERIFY_WITH_TIMEOUT(isRunning(second), 9000);
        QVERIFY2(timer.elapsed() < NoWaitBoundMs, QByteArray::number(timer.elapsed()));
        QCOMPARE(toStringList(entries(QStringLiteral("running"), pidOf(second)).first().value(QStringLiteral("args"))),
                 QStringList{QStringLiteral("w")});

        QProcess *third = start({QStringLiteral("t")});
        QVERIFY(third->waitForFinished(30000));
        QCOMPARE(third->exitCode(), 0);
        QTRY_COMPARE(received(pidOf(second)), QList<QStringList>{{QStringLiteral("t")}});
    }

    // The recorded id belongs to a live process that is not our running copy
    // (ids are reused): its socket refuses, and the start runs at once.
    void reusedIdIsNotWaitedFor()
    {
        QVERIFY(writeLeftoverBlock(qint32(::getpid())));
        QElapsedTimer timer;
        timer.start();
        QProcess *p = start({QStringLiteral("p")});
        QTRY_VERIFY_WITH_TIMEOUT(isRunning(p), 20000);
        QVERIFY2(timer.elapsed() < NoWaitBoundMs, QByteArray::number(timer.elapsed()));
    }

    void programIsKnownByFileName()
    {
        QProcess *first = startRunningCopy();
        QVERIFY(first);

        // Another file name is another program.
        const QString otherName = m_name + QStringLiteral("-b");
        m_extraNames.append(otherName);
        QProcess *other = start({QStringLiteral("o")}, copyProbe(m_dir->path(), otherName));
        QTRY_VERIFY_WITH_TIMEOUT(isRunning(other), 20000);

        // The same file name in another directory is the same program.
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("elsewhere")));
        QProcess *same = start({QStringLiteral("s")}, copyProbe(m_dir->filePath(QStringLiteral("elsewhere")), m_name));
        QVERIFY(same->waitForFinished(30000));
        QCOMPARE(same->exitCode(), 0);
        QTRY_COMPARE(received(pidOf(first)), QList<QStringList>{{QStringLiteral("s")}});
        QCOMPARE(received(pidOf(other)), QList<QStringList>());
    }

    void onlyOneComponentPerProcess()
    {
        {
            TOneInstance one(nullptr, m_name);
            try {
                TOneInstance two(nullptr, m_name);
                QFAIL("a second component was created");
            } catch (const AppError &e) {
                QCOMPARE(e.text(), QStringLiteral("Drop only one of these components on your form !"));
            }
        }
        // Once the first is gone another may be created.
        TOneInstance again(nullptr, m_name);
        QCOMPARE(again.objectName(), QStringLiteral("OneInstance"));
    }

    void semaphoreCannotBeCreated()
    {
        QVERIFY(blockName(TOneInstance::semaphoreName(m_name), QStringLiteral("sem.")));
        TOneInstance one(nullptr, m_name);
        try {
            one.check({});
            QFAIL("check() did not fail");
        } catch (const AppError &e) {
            QCOMPARE(e.text(), QStringLiteral("Unable to create semaphore"));
        }
    }

    // Without the block every start runs on its own, without a message.
    void noSharedMemoryRunsAlone()
    {
        QVERIFY(blockName(TOneInstance::sharedMemoryName(m_name), QString()));
        TOneInstance one(nullptr, m_name);
        QVERIFY(one.check({}));
        QVERIFY(!one.isRunningCopy());
        QProcess *p = start({QStringLiteral("alone")});
        QTRY_VERIFY_WITH_TIMEOUT(isRunning(p), 20000);
        QCOMPARE(entries(QStringLiteral("error")).size(), 0);
    }
};

VAREMBRA_TEST_MAIN(TestOneInstance)
#include "tst_oneinstance.moc"
