// Turns SIGTERM, SIGINT and SIGHUP into an ordinary call on the GUI thread,
// so that a session logout or `kill` closes the main window the normal way
// (tabs closed, tool-band layout saved) instead of ending the process.
#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

class UnixSignalWatcher : public QObject
{
    Q_OBJECT
public:
    explicit UnixSignalWatcher(std::function<void()> onTerminate, QObject *parent = nullptr);
    ~UnixSignalWatcher() override;

private:
    std::function<void()> m_onTerminate;
    QSocketNotifier *m_notifier = nullptr;
};
