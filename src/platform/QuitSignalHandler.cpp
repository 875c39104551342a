#include "platform/QuitSignalHandler.h"

#include <QPointer>
#include <QSocketNotifier>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {
constexpr std::array<int, 3> kQuitSignals = { SIGTERM, SIGINT, SIGHUP };

// Signal dispositions belong to the whole process, so only one handler can own them: while one exists, a second
// stays inactive rather than taking the signals away from the first.
QuitSignalHandler* s_owner = nullptr;
std::array<struct sigaction, kQuitSignals.size()> s_previous {};

// Read by the signal handler, which may touch nothing but lock-free atomics and write().
std::atomic<int> s_writeFd { -1 };
static_assert(std::atomic<int>::is_always_lock_free);

void writeSignalNumber(int signalNumber)
{
    const int savedErrno = errno;
    const int fd = s_writeFd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signalNumber);
        // A full pipe already holds a pending quit; losing this byte changes nothing.
        const ssize_t written = ::write(fd, &byte, 1);
        (void)written;
    }
    errno = savedErrno;
}

void restorePrevious(std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        ::sigaction(kQuitSignals[i], &s_previous[i], nullptr);
}
} // namespace

QuitSignalHandler::QuitSignalHandler(QObject* parent)
    : QObject(parent)
{
    if (s_owner) {
        qWarning("QuitSignalHandler: another handler already owns the quit signals; this one stays inactive");
        return;
    }

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning("QuitSignalHandler: cannot create the pipe: %s", strerror(errno));
        return;
    }
    s_writeFd.store(fds[1]);

    struct sigaction action
    {
    };
    action.sa_handler = writeSignalNumber;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kQuitSignals.size(); ++i) {
        if (::sigaction(kQuitSignals[i], &action, &s_previous[i]) != 0) {
            qWarning("QuitSignalHandler: cannot handle signal %d: %s", kQuitSignals[i], strerror(errno));
            restorePrevious(i);
            s_writeFd.store(-1);
            ::close(fds[0]);
            ::close(fds[1]);
            return;
        }
    }

    m_notifier = new QSocketNotifier(fds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignalHandler::readSignal);
    s_owner = this;
}

QuitSignalHandler::~QuitSignalHandler()
{
    if (s_owner != this)
        return;
    // Handlers first, so no signal writes into a pipe that is being closed.
    restorePrevious(kQuitSignals.size());
    ::close(s_writeFd.exchange(-1));
    const int readFd = int(m_notifier->socket());
    delete m_notifier;
    m_notifier = nullptr;
    ::close(readFd);
    s_owner = nullptr;
}

void QuitSignalHandler::readSignal()
{
    QList<int> received;
    unsigned char bytes[16];
    for (;;) {
        const ssize_t count = ::read(int(m_notifier->socket()), bytes, sizeof(bytes));
        if (count > 0) {
            for (ssize_t i = 0; i < count; ++i)
                received << bytes[i];
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        break; // drained (EAGAIN)
    }

    // A receiver may delete this object while it handles the first signal.
    const QPointer<QuitSignalHandler> self(this);
    for (const int signalNumber : std::as_const(received)) {
        if (!self)
            return;
        qInfo("QuitSignalHandler.readSignal: signal %d received", signalNumber);
        emit quitRequested(signalNumber);
    }
}
