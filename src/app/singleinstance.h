// Single running copy of the program. A later start hands its command-line
// arguments to the running copy and ends without showing a window.
//
// Hand-over protocol between two processes of the same user and the same
// program file name:
//  - a POSIX shared-memory block of 3018 bytes (core/handoverblock.h): the running copy's id (its
//    pid, 32-bit) at offset 0, the argument count (signed 32-bit, 0..10) at
//    offset 4 and ten argument slots of 301 bytes from offset 8, each holding
//    at most 300 bytes of UTF-8 and a zero byte;
//  - a POSIX named semaphore used with a maximum count of 1: 1 means the block
//    is free; a later start takes the unit before it writes the block and the
//    running copy gives it back once it has read the block, which is also the
//    later start's acknowledgment;
//  - a local socket server of the running copy, named after the same parts
//    plus its pid; the later start connects and sends the message number 1324
//    once the block is written.
// Unlike kernel objects that vanish with their last handle, these names
// outlive a crashed process, so a start checks that the recorded running copy
// still exists before waiting for it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

class QLocalServer;
class QLocalSocket;
class QWidget;

class TOneInstance : public QObject
{
    Q_OBJECT
public:
    // Throws AppError when another TOneInstance exists in this process.
    // `programName` names the shared objects; by default the program file's
    // name without its directory, so copies of one file in different
    // directories are one program and differently named copies are not.
    explicit TOneInstance(QObject *parent = nullptr, QString programName = {});
    ~TOneInstance() override;

    // The single-instance check. True: this process is the running copy (also
    // when single-instance behaviour is unavailable) and carries on. False:
    // the arguments were handed to the running copy; the caller exits with
    // status 0 without showing a window. Throws AppError "Unable to create
    // semaphore" when the semaphore can neither be opened nor created.
    bool check(const QStringList &arguments);

    // Whether check() made this process the running copy with a working
    // hand-over channel.
    bool isRunningCopy() const;

    // On a hand-over, restore the window if minimized and bring it to the front.
    bool ShowOnNewInstance = true;

    // The window that a hand-over restores and brings to the front.
    void setWindow(QWidget *window);

    // The names derived from a program name for the current user (shared-memory
    // object and semaphore as given to shm_open/sem_open).
    static QString sharedMemoryName(const QString &programName);
    static QString semaphoreName(const QString &programName);
    // Removes both names, for tests and clean-up; only when no copy runs.
    static void removeNames(const QString &programName);

    static constexpr int MaxArguments = 10;
    static constexpr int MaxArgumentBytes = 300;
    static constexpr int BlockSize = 3018;
    static constexpr qint32 HandOverMessage = 1324;

signals:
    // In the running copy: a later start handed over these arguments.
    void instanceStarted(const QStringList &arguments);

protected:
    // Runs in the running copy for each hand-over: brings the window to the
    // front when ShowOnNewInstance is set, then emits instanceStarted.
    virtual void instanceStartedStep(const QStringList &arguments);

private:
    struct Shared;

    void becomeRunningCopy();
    bool handOver(const QStringList &arguments);
    void onNewConnection();
    void onMessageBytes(QLocalSocket *socket);
    void receiveHandOver();

    QString m_programName;
    std::unique_ptr<Shared> m_shared;
    QLocalServer *m_server = nullptr;
    QPointer<QWidget> m_window;
    // Waits of a later start: for the block, and for the running copy's answer.
    static constexpr int BlockWaitMs = 10000;
    static constexpr int AnswerWaitMs = 10000;
};
