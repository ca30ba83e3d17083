#include "app/singleinstance.h"

#include "core/apperror.h"
#include "core/handoverblock.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TOneInstance *g_instance = nullptr;

using handoverblock::PidOffset;
static_assert(handoverblock::BlockSize == TOneInstance::BlockSize);
static_assert(handoverblock::MaxArguments == TOneInstance::MaxArguments);
static_assert(handoverblock::MaxArgumentBytes == TOneInstance::MaxArgumentBytes);

// A later start re-reads the shared state when the copy it was talking to
// went away and another took its place; this bounds how often.
constexpr int MaxHandOverAttempts = 5;
// Waits are cut into slices so that a running copy that dies meanwhile is
// noticed at once instead of after the full wait.
constexpr int WaitSliceMs = 50;

QString baseName(const QString &programName)
{
    QString name = programName;
    const QByteArray utf8 = name.toUtf8();
    // Names of shared objects and sockets have tight length limits and must
    // not contain a slash; such program names are replaced by a digest.
    if (name.isEmpty() || utf8.size() > 64 || name.contains(QLatin1Char('/')))
        name = QStringLiteral("h")
            + QString::fromLatin1(QCryptographicHash::hash(utf8, QCryptographicHash::Sha1).toHex().left(32));
    return name + QLatin1Char('-') + QString::number(geteuid());
}

QString socketDirectory()
{
    // The per-user runtime directory is private to the user; /tmp is the
    // fall-back, where the socket's own permissions keep others out.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime;
    return QDir::tempPath();
}

QString serverPath(const QString &programName, qint32 pid)
{
    const QString dir = socketDirectory();
    QString path = dir + QLatin1Char('/') + baseName(programName) + QLatin1Char('-') + QString::number(pid);
    // A socket path holds at most 107 bytes; Qt also builds a slightly longer
    // temporary path next to it while setting the permissions.
    if (path.toUtf8().size() > 80)
        path = dir + QStringLiteral("/vrs-")
            + QString::fromLatin1(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex().left(12))
            + QLatin1Char('-') + QString::number(pid);
    return path;
}

bool processExists(qint32 pid)
{
    if (pid <= 0)
        return false;
    if (::kill(pid, 0) != 0 && errno == ESRCH)
        return false;
    // A process that has died but not yet been reaped by its parent still
    // answers kill(); its state in /proc tells.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray line = stat.readAll();
        const qsizetype paren = line.lastIndexOf(')');
        if (paren >= 0 && paren + 2 < line.size()) {
            const char state = line.at(paren + 2);
            if (state == 'Z' || state == 'X')
                return false;
        }
    }
    return true;
}

// True when the running copy's end of the connection has closed (it exited
// or crashed). It never sends anything, so readable means end of stream.
bool peerClosed(const QLocalSocket &socket)
{
    const int fd = int(socket.socketDescriptor());
    if (fd < 0)
        return true;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0)
        return false;
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL))
        return true;
    char c;
    return ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

} // namespace

// The shared-memory block and the semaphore of one process. Every access to
// the block and every post of the semaphore happens under an exclusive
// flock() on the block's descriptor: that gives the semaphore its maximum
// count of 1 (a post only when the count is 0) and keeps the "who is the
// running copy" decision atomic across processes. The kernel drops the lock
// of a process that dies, so a crash never leaves it held.
struct TOneInstance::Shared
{
    int fd = -1;
    uchar *block = nullptr;
    sem_t *sem = nullptr;

    ~Shared()
    {
        if (block)
            ::munmap(block, BlockSize);
        if (fd >= 0)
            ::close(fd);
        if (sem)
            ::sem_close(sem);
    }

    class Lock
    {
    public:
        explicit Lock(const Shared &s) : m_fd(s.fd)
        {
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
        ~Lock() { ::flock(m_fd, LOCK_UN); }
        Lock(const Lock &) = delete;
        Lock &operator=(const Lock &) = delete;

    private:
        int m_fd;
    };

    qint32 readInt(int offset) const { return handoverblock::readInt(block, offset); }
    void writeInt(int offset, qint32 v) { handoverblock::writeInt(block, offset, v); }

    qint32 runningPid() const { return readInt(PidOffset); }

    // Gives the unit back unless the block is already free. Call under Lock.
    void release()
    {
        int value = 0;
        if (::sem_getvalue(sem, &value) == 0 && value < 1)
            ::sem_post(sem);
    }

    bool tryTake() { return ::sem_trywait(sem) == 0; }

    void writeArguments(const QStringList &arguments) { handoverblock::writeArguments(block, arguments); }
    QStringList readArguments() const { return handoverblock::readArguments(block); }
};

namespace {

enum class WaitResult { Taken, TimedOut, TargetGone };

// Takes the semaphore's unit within `timeoutMs`, giving up early when the
// running copy we talk to has gone.
WaitResult takeUnit(sem_t *sem, int timeoutMs, qint32 targetPid, const QLocalSocket &socket)
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        const qint64 remaining = timeoutMs - timer.elapsed();
        if (remaining <= 0)
            return ::sem_trywait(sem) == 0 ? WaitResult::Taken : WaitResult::TimedOut;
        timespec until{};
        ::clock_gettime(CLOCK_MONOTONIC, &until);
        const qint64 slice = qMin<qint64>(remaining, WaitSliceMs);
        until.tv_nsec += long(slice % 1000) * 1000000L;
        until.tv_sec += time_t(slice / 1000) + until.tv_nsec / 1000000000L;
        until.tv_nsec %= 1000000000L;
        if (::sem_clockwait(sem, CLOCK_MONOTONIC, &until) == 0)
            return WaitResult::Taken;
        if (errno != ETIMEDOUT && errno != EINTR)
            return WaitResult::TimedOut;
        if (!processExists(targetPid) || peerClosed(socket))
            return WaitResult::TargetGone;
    }
}

} // namespace

TOneInstance::TOneInstance(QObject *parent, QString programName)
    : QObject(parent)
    , m_programName(std::move(programName))
{
    if (g_instance)
        throw AppError(QStringLiteral("Drop only one of these components on your form !"));
    g_instance = this;
    setObjectName(QStringLiteral("OneInstance"));
    if (m_programName.isEmpty() && QCoreApplication::instance())
        m_programName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

TOneInstance::~TOneInstance()
{
    // The names stay behind (unlike kernel objects that vanish with their
    // last handle): another copy may still hold them open, and removing them
    // under its feet would let the next start create fresh ones beside it.
    // Clearing our id is what tells the next start that no copy runs.
    if (m_shared && m_server) {
        Shared::Lock lock(*m_shared);
        if (m_shared->runningPid() == ::getpid())
            m_shared->writeInt(PidOffset, 0);
    }
    delete m_server;
    m_server = nullptr;
    if (g_instance == this)
        g_instance = nullptr;
}

QString TOneInstance::sharedMemoryName(const QString &programName)
{
    return QLatin1Char('/') + baseName(programName);
}

QString TOneInstance::semaphoreName(const QString &programName)
{
    return QLatin1Char('/') + baseName(programName) + QStringLiteral("Sem");
}

void TOneInstance::removeNames(const QString &programName)
{
    ::shm_unlink(sharedMemoryName(programName).toUtf8().constData());
    ::sem_unlink(semaphoreName(programName).toUtf8().constData());
}

bool TOneInstance::isRunningCopy() const
{
    return m_server != nullptr;
}

void TOneInstance::setWindow(QWidget *window)
{
    m_window = window;
}

bool TOneInstance::check(const QStringList &arguments)
{
    if (m_shared)
        return true; // checked before; this process carries on as it did

    auto shared = std::make_unique<Shared>();
    const QByteArray shmName = sharedMemoryName(m_programName).toUtf8();
    shared->fd = ::shm_open(shmName.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (shared->fd < 0)
        return true; // no block: run without single-instance behaviour
    struct stat st{};
    if (::fstat(shared->fd, &st) != 0 || st.st_uid != ::geteuid() || !S_ISREG(st.st_mode))
        return true; // not ours: never talk through another user's object
    {
        // A block just created by another start may not have its size yet;
        // whoever sees it short sets it (the new bytes read as zero).
        Shared::Lock lock(*shared);
        if (::fstat(shared->fd, &st) != 0)
            return true;
        if (st.st_size < BlockSize && ::ftruncate(shared->fd, BlockSize) != 0)
            return true;
    }
    void *view = ::mmap(nullptr, BlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, shared->fd, 0);
    if (view == MAP_FAILED)
        return true;
    shared->block = static_cast<uchar *>(view);

    const QByteArray semName = semaphoreName(m_programName).toUtf8();
    bool created = true;
    sem_t *sem = ::sem_open(semName.constData(), O_CREAT | O_EXCL, 0600, 0);
    if (sem == SEM_FAILED && errno == EEXIST) {
        created = false;
        sem = ::sem_open(semName.constData(), 0);
    }
    if (sem == SEM_FAILED)
        throw AppError(QStringLiteral("Unable to create semaphore"));
    shared->sem = sem;
    if (created) {
        // Nobody can hold a unit of a semaphore that did not exist: free.
        Shared::Lock lock(*shared);
        shared->release();
    }

    m_shared = std::move(shared);
    if (handOver(arguments))
        return false;
    return true;
}

// Becomes the running copy: listens for hand-overs, records its id and frees
// the block. Call under Lock.
//
// Repairing the semaphore: setting it to "free" here is always right. A
// start becomes the running copy when the recorded one is gone (any unit
// held then belonged to a hand-over to the gone copy; its holder notices and
// starts over with us), when the recorded one did not answer in time (the
// late answer is ignored, see receiveHandOver), or when none ran. A crash
// can leave the count at 0 for good, and only this repair brings it back.
void TOneInstance::becomeRunningCopy()
{
    const qint32 pid = ::getpid();
    if (!m_server) {
        auto *server = new QLocalServer(this);
        server->setSocketOptions(QLocalServer::UserAccessOption);
        const QString path = serverPath(m_programName, pid);
        QLocalServer::removeServer(path); // left by a dead process with our pid
        if (server->listen(path)) {
            connect(server, &QLocalServer::newConnection, this, &TOneInstance::onNewConnection);
            m_server = server;
        } else {
            // Later starts will find no server and run as copies of their own.
            delete server;
        }
    }
    m_shared->writeInt(PidOffset, pid);
    m_shared->release();
}

// A later start's side. Returns true when the arguments were handed over and
// this process should end; false when it became the running copy.
bool TOneInstance::handOver(const QStringList &arguments)
{
    Shared &s = *m_shared;
    const auto become = [this] {
        becomeRunningCopy();
        return false;
    };
    for (int attempt = 0; attempt < MaxHandOverAttempts; ++attempt) {
        qint32 target;
        {
            Shared::Lock lock(s);
            target = s.runningPid();
            if (target == ::getpid() || !processExists(target))
                return become();
        }

        QLocalSocket socket;
        socket.connectToServer(serverPath(m_programName, target));
        if (!socket.waitForConnected(2000)) {
            // The process exists but is not our running copy (its id was
            // reused) or is shutting down.
            Shared::Lock lock(s);
            if (s.runningPid() == target)
                return become();
            continue;
        }

        const WaitResult block = takeUnit(s.sem, BlockWaitMs, target, socket);
        if (block != WaitResult::Taken) {
            Shared::Lock lock(s);
            if (s.runningPid() != target)
                continue; // another copy took its place: hand over to that one
            return become();
        }

        {
            Shared::Lock lock(s);
            if (s.runningPid() != target) {
                s.release();
                continue;
            }
            s.writeArguments(arguments);
            const qint32 message = HandOverMessage;
            socket.write(reinterpret_cast<const char *>(&message), sizeof message);
            if (!socket.waitForBytesWritten(2000))
                return become();
        }

        const WaitResult answer = takeUnit(s.sem, AnswerWaitMs, target, socket);
        Shared::Lock lock(s);
        if (answer == WaitResult::Taken) {
            s.release();
            return true;
        }
        // Another copy took its place and made the block free again: a unit
        // now is no answer to us, and our arguments may not have been read.
        // Handing them over again may open them twice but never loses them.
        if (s.runningPid() != target)
            continue;
        if (s.tryTake()) { // the answer came at the last moment
            s.release();
            return true;
        }
        // No answer in time: carry on as a copy of our own. Later hand-overs
        // come to us since our id now stands in the block.
        return become();
    }
    Shared::Lock lock(s);
    return become();
}

void TOneInstance::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        // Only the same user's starts may hand over.
        ucred cred{};
        socklen_t len = sizeof cred;
        if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0
            || cred.uid != ::geteuid()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onMessageBytes(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void TOneInstance::onMessageBytes(QLocalSocket *socket)
{
    while (socket->bytesAvailable() >= qint64(sizeof(qint32))) {
        qint32 message = 0;
        socket->read(reinterpret_cast<char *>(&message), sizeof message);
        if (message == HandOverMessage)
            receiveHandOver();
    }
}

void TOneInstance::receiveHandOver()
{
    QStringList arguments;
    {
        Shared::Lock lock(*m_shared);
        // A later start that waited in vain for us has become the running
        // copy; its block and its unit are no longer ours to take.
        if (m_shared->runningPid() != ::getpid())
            return;
        arguments = m_shared->readArguments();
        // Giving the unit back right after reading answers the later start
        // without making it wait for the tabs to open.
        m_shared->release();
    }
    instanceStartedStep(arguments);
}

void TOneInstance::instanceStartedStep(const QStringList &arguments)
{
    if (ShowOnNewInstance && m_window) {
        if (m_window->isMinimized())
            m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
    }
    emit instanceStarted(arguments);
}
