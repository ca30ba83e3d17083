/*
 * Routes SIGTERM, SIGINT and SIGHUP through a socket pair. The handler writes one byte into one
 * end, and a socket notifier on the other end runs the terminate callback as an ordinary slot on
 * the object's thread. The descriptors live in a global, because the handler can reach nothing
 * else.
 */
#include "app/unixsignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int g_signalFds[2] = {-1, -1};

void onSignal(int)
{
    // Only async-signal-safe work here: wake the GUI thread.
    const char c = 1;
    // This end is non-blocking, so once its buffer is full further signals are dropped rather than
    // stalling the handler.
    [[maybe_unused]] const auto n = ::write(g_signalFds[0], &c, 1);
}
} // namespace

UnixSignalWatcher::UnixSignalWatcher(std::function<void()> onTerminate, QObject *parent)
    : QObject(parent), m_onTerminate(std::move(onTerminate))
{
    // When the pair cannot be made, no handler is installed and the three signals keep their
    // default action.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalFds) != 0)
        return;
    ::fcntl(g_signalFds[0], F_SETFL, O_NONBLOCK);
    m_notifier = new QSocketNotifier(g_signalFds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char buffer[16];
        // Draining every byte means that several signals arriving before this slot runs lead to a
        // single callback.
        while (::read(g_signalFds[1], buffer, sizeof buffer) > 0) {
        }
        if (m_onTerminate)
            m_onTerminate();
    });
    ::fcntl(g_signalFds[1], F_SETFL, O_NONBLOCK);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
}

UnixSignalWatcher::~UnixSignalWatcher()
{
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGHUP, SIG_DFL);
    if (g_signalFds[0] >= 0) {
        ::close(g_signalFds[0]);
        ::close(g_signalFds[1]);
        g_signalFds[0] = g_signalFds[1] = -1;
    }
}
