#include "platform/PtyProcess.h"

#include "base/WorkerRead.h"
#include "platform/SessionSweep.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {
// A shell that ignores SIGHUP and SIGTERM gets this long before SIGKILL.
constexpr int killGraceMs = 3000;
// While a terminated session waits for its SIGKILL, it is looked at this often, so it is unlisted soon after its
// last process ended: its id may then go to another program.
constexpr int endingLookMs = 200;
// Without pidfds a child that ended is looked for this often.
constexpr int pollIntervalMs = 100;
// The most one pass hands to the receiver: about what the emulator takes in a few milliseconds.
constexpr qsizetype readChunk = 16 * 1024;
// One wake-up of the read notifier reads at most this long (the receiver's work on each slice included), so a child
// that floods its terminal leaves the event loop free for input, painting and the other terminals.
constexpr qint64 readBudgetNs = 2'000'000;

// Ends the terminals' sessions once the application is gone, however it went: after a kill -9 nothing of it runs, and
// the jobs of a shell that ignore the hang-up would live on. A small shell of its own (SessionSweep::guardScript()),
// started with the first terminal, learns each session over a socket and, when the socket closes with the
// application, kills what is left of the sessions still listed. It leaves the application's session, so a signal to
// the application's group does not take it first. It runs in bash where there is one (see the script).
class SessionGuard final
{
public:
    static SessionGuard& instance()
    {
        static SessionGuard guard;
        return guard;
    }

    void add(pid_t session, quint64 startTime)
    {
        const std::lock_guard lock(m_mutex);
        m_listed.insert(session);
        tell(QByteArray("+") + QByteArray::number(int(session)) + ' ' + QByteArray::number(startTime) + '\n');
    }

    void remove(pid_t session)
    {
        const std::lock_guard lock(m_mutex);
        if (m_listed.erase(session) > 0)
            tell(QByteArray("-") + QByteArray::number(int(session)) + '\n');
    }

    QList<qint64> listed()
    {
        const std::lock_guard lock(m_mutex);
        return QList<qint64>(m_listed.begin(), m_listed.end());
    }

private:
    SessionGuard()
    {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
            qWarning("PtyProcess: no session guard (%s); after a kill -9 jobs of the terminals may outlive Pavonet",
                     strerror(errno));
            return;
        }
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
        // Nothing to say, and an output that closes with the application must not end it with SIGPIPE first.
        ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        ::posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        ::posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
        posix_spawnattr_t attributes;
        ::posix_spawnattr_init(&attributes);
        sigset_t none;
        ::sigemptyset(&none);
        sigset_t all;
        ::sigfillset(&all);
        ::posix_spawnattr_setsigmask(&attributes, &none);
        ::posix_spawnattr_setsigdefault(&attributes, &all);
        ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        char bash[] = "/bin/bash";
        char sh[] = "/bin/sh";
        char* shell = ::access(bash, X_OK) == 0 ? bash : sh;
        char option[] = "-c";
        char program[] = "pavonet-session-guard";
        std::string body(SessionSweep::guardScript());
        char* argv[] = { shell, option, body.data(), program, nullptr };
        char* envp[] = { nullptr };
        pid_t guard = 0;
        const int error = ::posix_spawn(&guard, shell, &actions, &attributes, argv, envp);
        ::posix_spawn_file_actions_destroy(&actions);
        ::posix_spawnattr_destroy(&attributes);
        ::close(ends[1]);
        if (error != 0) {
            ::close(ends[0]);
            qWarning("PtyProcess: no session guard (%s); after a kill -9 jobs of the terminals may outlive Pavonet",
                     strerror(error));
            return;
        }
        // A guard that is stopped must never hold the GUI thread: a line that does not fit is dropped.
        ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
        m_socket = ends[0];
    }

    // Under the mutex.
    void tell(const QByteArray& line)
    {
        if (m_socket < 0)
            return;
        // No SIGPIPE when the guard was killed: the application goes on, without it.
        if (::send(m_socket, line.constData(), std::size_t(line.size()), MSG_NOSIGNAL) != line.size() && !m_failed) {
            m_failed = true;
            qWarning("PtyProcess: the session guard no longer listens (%s)", strerror(errno));
        }
    }

    std::mutex m_mutex;
    std::set<pid_t> m_listed;
    int m_socket = -1;
    bool m_failed = false;
};

// The sessions whose shell is not yet reaped, for the crash handler: it may only read these and call kill(). While
// the shell is not reaped its pid is ours, so its group is the terminal's.
constexpr int crashSlots = 256;
std::array<std::atomic<pid_t>, crashSlots> liveSessions {};
std::array<struct sigaction, NSIG> previousCrashActions {};

void rememberSession(pid_t session, quint64 startTime)
{
    SessionGuard::instance().add(session, startTime);
    for (auto& slot : liveSessions) {
        pid_t empty = 0;
        if (slot.compare_exchange_strong(empty, session))
            return;
    }
}

// Before the shell is reaped: from then on its pid may go to another program.
void releaseCrashSlot(pid_t session)
{
    for (auto& slot : liveSessions) {
        pid_t expected = session;
        slot.compare_exchange_strong(expected, 0);
    }
}

// The session is over (or past our reach): the guard must not act on its id any more.
void forgetSession(pid_t session)
{
    releaseCrashSlot(session);
    SessionGuard::instance().remove(session);
}

// A crashing application ends its terminals' process groups before it goes: the shells die of their parent-death
// signal anyway, but what they started would live on if it ignores the hang-up.
void killSessionsOnCrash(int signal)
{
    for (auto& slot : liveSessions) {
        const pid_t session = slot.load();
        if (session > 0)
            ::kill(-session, SIGKILL);
    }
    ::sigaction(signal, &previousCrashActions[std::size_t(signal)], nullptr);
    ::raise(signal);
}

// Once per process: a second install would take our own handler for the one to hand the signal on to.
void installCrashHandler()
{
    static bool installed = false;
    if (std::exchange(installed, true))
        return;
    struct sigaction action = {};
    action.sa_handler = killSessionsOnCrash;
    ::sigemptyset(&action.sa_mask);
    for (const int signal : { SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT })
        ::sigaction(signal, &action, &previousCrashActions[std::size_t(signal)]);
}

// Waits for the children of every PtyProcess, also for those whose object is gone: a pidfd tells when one ended, and
// waitpid then takes its exit status, so no shell is left a zombie. Ends the sessions of terminated terminals, which
// may outlive their shell: every pass over /proc runs on a worker and serves all the sessions being ended, so closing
// many terminals at once never holds the GUI thread. Lives as a child of the application object, made on first use;
// at the application's end it kills and reaps what still runs.
class Reaper final : public QObject
{
public:
    static Reaper* instance()
    {
        static QPointer<Reaper> reaper;
        if (!reaper && QCoreApplication::instance())
            reaper = new Reaper(QCoreApplication::instance());
        return reaper;
    }

    ~Reaper() override
    {
        // The event loop is over: one sweep, bounded, for every session at once. The shells not yet reaped are
        // killed at once; their pids and groups are still theirs.
        for (const auto& [pid, entry] : m_entries)
            ::kill(-pid, SIGKILL);
        std::vector<SessionSweep::Session> sessions;
        for (const auto& [session, ending] : m_ending)
            sessions.push_back({ session, ending.members, SessionSweep::Action::Kill });
        for (const auto& [pid, entry] : m_entries) {
            if (!m_ending.count(pid))
                sessions.push_back({ pid, { { pid, entry.startTime } }, SessionSweep::Action::Kill });
        }
        SessionSweep::sweep(sessions);
        for (const SessionSweep::Session& session : sessions)
            forgetSession(session.id);
        for (auto& [pid, entry] : m_entries) {
            ::kill(pid, SIGKILL); // not reaped: the pid is still the shell's
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
            if (entry.pidfd >= 0)
                ::close(entry.pidfd);
        }
    }

    // Calls `onExit(status)` once the child ended, while `context` lives.
    void watch(pid_t pid, QObject* context, std::function<void(int)> onExit)
    {
        Entry& entry = m_entries[pid];
        // Read while the child is ours and not reaped: its pid cannot name another process yet.
        entry.startTime = SessionSweep::startTime(pid).value_or(0);
        rememberSession(pid, entry.startTime);
        entry.context = context;
        entry.onExit = std::move(onExit);
        entry.pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
        if (entry.pidfd >= 0) {
            entry.notifier = new QSocketNotifier(entry.pidfd, QSocketNotifier::Read, this);
            connect(entry.notifier, &QSocketNotifier::activated, this, [this, pid] { reap(pid); });
        } else {
            entry.poll = new QTimer(this);
            connect(entry.poll, &QTimer::timeout, this, [this, pid] { reap(pid); });
            entry.poll->start(pollIntervalMs);
        }
        reap(pid); // it may have ended already
    }

    // SIGTERM to the whole session now, SIGKILL to what is left of it after the grace period, whether or not the
    // shell has ended by then: its children may ignore both the hang-up and SIGTERM. The session is unlisted as soon
    // as none of it is left.
    void terminate(pid_t session)
    {
        const auto entry = m_entries.find(session);
        if (entry == m_entries.end() || m_ending.count(session))
            return;
        // The shell is the member the session starts from. It is not reaped before the first sweep has seen the
        // session (its pid, and so the session's id, stays ours meanwhile): its jobs are learnt from there.
        m_ending[session].members = { { session, entry->second.startTime } };
        sweepSoon();
    }

    static QList<qint64> listed() { return SessionGuard::instance().listed(); }

private:
    struct Entry
    {
        int pidfd = -1;
        quint64 startTime = 0;
        QSocketNotifier* notifier = nullptr;
        QTimer* poll = nullptr;
        QPointer<QObject> context;
        std::function<void(int)> onExit;
    };

    struct Ending
    {
        std::vector<SessionSweep::Member> members; // as the last sweep found them
        bool terminated = false; // its SIGTERM went out
        qint64 killAt = 0; // on m_clock
    };

    explicit Reaper(QObject* parent)
        : QObject(parent)
    {
        installCrashHandler();
        m_clock.start();
        m_nextSweep.setSingleShot(true);
        connect(&m_nextSweep, &QTimer::timeout, this, &Reaper::sweepSoon);
    }

    // One sweep at a time; sessions terminated meanwhile go into the next.
    void sweepSoon()
    {
        if (m_sweeping) {
            m_sweepAgain = true;
            return;
        }
        m_nextSweep.stop();
        const qint64 now = m_clock.elapsed();
        std::vector<SessionSweep::Session> sessions;
        for (const auto& [session, ending] : m_ending) {
            const auto action = !ending.terminated ? SessionSweep::Action::Terminate
                : now >= ending.killAt             ? SessionSweep::Action::Kill
                                                   : SessionSweep::Action::Look;
            sessions.push_back({ session, ending.members, action });
        }
        if (sessions.empty())
            return;
        m_sweeping = true;
        m_sweepAgain = false;
        runOnWorker(
            this,
            [sessions]() mutable {
                SessionSweep::sweep(sessions);
                return sessions;
            },
            [this](const std::vector<SessionSweep::Session>& swept) { sweepDone(swept); });
    }

    void sweepDone(const std::vector<SessionSweep::Session>& swept)
    {
        m_sweeping = false;
        const qint64 now = m_clock.elapsed();
        for (const SessionSweep::Session& session : swept) {
            const auto it = m_ending.find(session.id);
            if (it == m_ending.end())
                continue;
            Ending& ending = it->second;
            ending.members = session.members;
            const bool firstSweep = !ending.terminated;
            if (firstSweep) {
                ending.terminated = true;
                ending.killAt = now + killGraceMs;
            }
            if (session.action == SessionSweep::Action::Kill && session.signalled > 0)
                qInfo("PtyProcess.terminate: session %d kept %d process(es) past SIGTERM; sent SIGKILL",
                      int(session.id), session.signalled);
            // What SIGKILL did not end (a process stuck in the kernel) is past our reach: the session goes too.
            if (session.over() || session.action == SessionSweep::Action::Kill) {
                m_ending.erase(it);
                // A shell not yet reaped unlists its session when it is.
                if (!m_entries.count(session.id))
                    forgetSession(session.id);
            }
            if (firstSweep)
                resume(session.id);
        }
        if (m_sweepAgain) {
            sweepSoon();
            return;
        }
        qint64 next = -1;
        for (const auto& [session, ending] : m_ending) {
            const qint64 wait = std::clamp<qint64>(ending.killAt - now, 0, endingLookMs);
            next = next < 0 ? wait : std::min(next, wait);
        }
        if (next >= 0)
            m_nextSweep.start(int(next));
    }

    // Waits for the shell again once its session's first sweep is done.
    void resume(pid_t pid)
    {
        const auto it = m_entries.find(pid);
        if (it == m_entries.end())
            return;
        if (it->second.notifier)
            it->second.notifier->setEnabled(true);
        if (it->second.poll)
            it->second.poll->start(pollIntervalMs);
        reap(pid);
    }

    void reap(pid_t pid)
    {
        const auto it = m_entries.find(pid);
        if (it == m_entries.end())
            return;
        Entry& waiting = it->second;
        if (const auto ending = m_ending.find(pid); ending != m_ending.end() && !ending->second.terminated) {
            if (waiting.notifier)
                waiting.notifier->setEnabled(false);
            if (waiting.poll)
                waiting.poll->stop();
            return;
        }
        siginfo_t info = {};
        int waited = 0;
        do {
            waited = ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT);
        } while (waited < 0 && errno == EINTR);
        if (waited == 0 && info.si_pid == 0)
            return; // still running
        releaseCrashSlot(pid);
        int status = 0;
        pid_t done = 0;
        do {
            done = ::waitpid(pid, &status, 0);
        } while (done < 0 && errno == EINTR);
        Entry entry = std::move(waiting);
        m_entries.erase(it);
        delete entry.notifier;
        delete entry.poll;
        if (entry.pidfd >= 0)
            ::close(entry.pidfd);
        // A session being ended stays listed until none of it is left.
        if (!m_ending.count(pid))
            forgetSession(pid);
        if (entry.context && entry.onExit)
            entry.onExit(done < 0 ? -1 : status);
    }

    std::map<pid_t, Entry> m_entries;
    std::map<pid_t, Ending> m_ending; // sessions terminated and not yet over
    QElapsedTimer m_clock;
    QTimer m_nextSweep;
    bool m_sweeping = false;
    bool m_sweepAgain = false;
};

// What the child needs before it runs the program, made beforehand: the child runs in the parent's memory until exec
// (see spawn()), so it only makes system calls and allocates nothing.
struct ChildArgs
{
    std::vector<QByteArray> storage;
    std::vector<char*> argv;
    std::vector<char*> envp;
    QByteArray program;
    QByteArray directory;
    pid_t parent = ::getpid();

    explicit ChildArgs(const PtyProcess::Launch& launch)
    {
        program = QFile::encodeName(launch.program);
        directory = QFile::encodeName(launch.workingDirectory);
        storage.reserve(1 + launch.arguments.size() + launch.environment.size());
        storage.push_back(program);
        for (const QString& argument : launch.arguments)
            storage.push_back(argument.toLocal8Bit());
        const std::size_t argumentCount = storage.size();
        for (const QString& variable : launch.environment)
            storage.push_back(variable.toLocal8Bit());
        for (std::size_t i = 0; i < storage.size(); ++i)
            (i < argumentCount ? argv : envp).push_back(storage[i].data());
        argv.push_back(nullptr);
        envp.push_back(nullptr);
    }
};

[[noreturn]] void runChild(int slave, const ChildArgs& args)
{
    // Every signal is blocked here. A handler of the parent would run on the parent's memory, so each one goes back
    // to the default before anything is unblocked; ignored signals and the mask survive exec, so the shell gets the
    // defaults of those too.
    struct sigaction defaults = {};
    defaults.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction current = {};
        if (signal == SIGKILL || signal == SIGSTOP || ::sigaction(signal, nullptr, &current) != 0)
            continue;
        if (current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN)
            ::sigaction(signal, &defaults, nullptr);
    }
    for (const int signal : { SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGTSTP, SIGTTIN, SIGTTOU })
        ::sigaction(signal, &defaults, nullptr);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // The shell dies with the application, even when it crashes or is killed; a parent already gone by now (another
    // thread crashed it) would not send the signal.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != args.parent)
        ::_exit(127);
    ::setsid();
    ::ioctl(slave, TIOCSCTTY, 0);
    ::dup2(slave, STDIN_FILENO);
    ::dup2(slave, STDOUT_FILENO);
    ::dup2(slave, STDERR_FILENO);
    ::close_range(3, ~0U, 0);
    if (!args.directory.isEmpty() && ::chdir(args.directory.constData()) != 0) {
        static const char message[] = "pavonet: cannot enter the start folder\r\n";
        [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, message, sizeof message - 1);
    }
    ::execve(args.program.constData(), args.argv.data(), args.envp.data());
    static const char message[] = "pavonet: cannot run the shell\r\n";
    [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, message, sizeof message - 1);
    ::_exit(127);
}

// Starts the child with vfork: it shares the parent's memory until exec, so the parent's pages are not made
// copy-on-write. After a fork, the first write to each page the parent owns (the window's backing store, the
// screens, the heap) takes a fault of its own, and the first frames of a terminal that has just started its shell
// paid for hundreds of them. Signals stay blocked in the parent meanwhile, so none is handled in the child.
pid_t spawn(int slave, const ChildArgs& args)
{
    sigset_t all;
    sigset_t previous;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t pid = ::vfork();
    if (pid == 0)
        runChild(slave, args);
    const int error = errno;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return pid;
}
} // namespace

PtyProcess::PtyProcess(QObject* parent)
    : QObject(parent)
{
}

PtyProcess::~PtyProcess()
{
    terminate();
}

Result<void> PtyProcess::start(const Launch& launch)
{
    if (m_pid > 0)
        return Failure { QStringLiteral("Starting the shell failed: a process was started already") };
    // Every descriptor is close-on-exec from the start, so a child that another thread forks meanwhile cannot keep
    // the master open (the shell would never see its hang-up).
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0)
        return Failure { QStringLiteral("Opening a terminal failed: %1").arg(QString::fromLocal8Bit(strerror(errno))) };
    char slaveName[128] = {};
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname_r(master, slaveName, sizeof slaveName) != 0) {
        const QString why = QString::fromLocal8Bit(strerror(errno));
        ::close(master);
        return Failure { QStringLiteral("Opening a terminal failed: %1").arg(why) };
    }
    const int slave = ::open(slaveName, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) {
        const QString why = QString::fromLocal8Bit(strerror(errno));
        ::close(master);
        return Failure { QStringLiteral("Opening a terminal failed: %1").arg(why) };
    }
    struct winsize size = {};
    size.ws_row = static_cast<unsigned short>(qBound(1, launch.rows, 0xffff));
    size.ws_col = static_cast<unsigned short>(qBound(1, launch.cols, 0xffff));
    ::ioctl(master, TIOCSWINSZ, &size);

    const ChildArgs args(launch);
    const pid_t pid = spawn(slave, args);
    const int forkError = errno;
    ::close(slave);
    if (pid < 0) {
        ::close(master);
        return Failure {
            QStringLiteral("Starting the shell failed: %1").arg(QString::fromLocal8Bit(strerror(forkError)))
        };
    }

    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    m_master = master;
    m_pid = pid;
    m_readNotifier = new QSocketNotifier(master, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &PtyProcess::readAvailable);
    m_writeNotifier = new QSocketNotifier(master, QSocketNotifier::Write, this);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &PtyProcess::flushWrites);
    if (Reaper* reaper = Reaper::instance()) {
        reaper->watch(pid, this, [this](int status) {
            m_reaped = true;
            emit finished(status);
        });
    }
    return {};
}

void PtyProcess::write(const QByteArray& bytes)
{
    if (m_master < 0 || bytes.isEmpty())
        return;
    m_writeQueue.append(bytes);
    m_pendingBytes += bytes.size();
    if (m_writeQueue.size() == 1)
        flushWrites();
}

void PtyProcess::flushWrites()
{
    while (m_master >= 0 && !m_writeQueue.isEmpty()) {
        const QByteArray& front = m_writeQueue.first();
        const ssize_t written = ::write(m_master, front.constData() + m_writeOffset, front.size() - m_writeOffset);
        if (written > 0) {
            m_writeOffset += written;
            m_pendingBytes -= written;
            if (m_writeOffset == front.size()) {
                m_writeQueue.removeFirst();
                m_writeOffset = 0;
            }
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno == EAGAIN) {
            // The pty is full until the child reads: go on when it can take more.
            m_writeNotifier->setEnabled(true);
            return;
        }
        // Hung up: nobody will read it.
        m_writeQueue.clear();
        m_writeOffset = 0;
        m_pendingBytes = 0;
    }
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(false);
}

void PtyProcess::readAvailable()
{
    const QPointer<PtyProcess> self(this);
    QElapsedTimer slice;
    slice.start();
    bool readSome = false;
    bool hungUpNow = false;
    while (self && m_master >= 0 && !hungUpNow) {
        // The pty hands over at most a few KiB per read: what is available is gathered into one buffer and passed on
        // at once, so the receiver's work per slice (the emulator's pass, a repaint request) is paid per buffer. The
        // buffer is reused: it allocates again only while a receiver still holds the last one.
        m_readBuffer.resize(readChunk);
        char* data = m_readBuffer.data();
        qsizetype filled = 0;
        bool drained = false;
        while (filled < readChunk) {
            const ssize_t count = ::read(m_master, data + filled, size_t(readChunk - filled));
            if (count > 0) {
                filled += count;
                continue;
            }
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0 && errno == EAGAIN)
                drained = true;
            else
                hungUpNow = true; // EIO (or end of file): the last holder of the slave side closed it
            break;
        }
        if (filled > 0) {
            readSome = true;
            m_readBuffer.truncate(filled);
            emit received(m_readBuffer);
        }
        if (hungUpNow) {
            if (self && m_master >= 0) {
                closeMaster();
                emit hungUp();
            }
            return;
        }
        if (drained || slice.nsecsElapsed() > readBudgetNs)
            break; // the rest comes on a later turn of the event loop
    }
    if (!self || !readSome || !m_readNotifier)
        return;
    // Qt's GLib event loop runs timers at idle priority once they have fired, until it next delivers a posted event:
    // a pty that is readable at every turn would keep every timer of the thread (repaints, other terminals, the
    // application's refreshes) from firing for as long as the child floods. So the notifier rests until a posted
    // event comes through, which also puts the timers back at normal priority.
    m_readNotifier->setEnabled(false);
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_readNotifier)
                m_readNotifier->setEnabled(true);
        },
        Qt::QueuedConnection);
}

void PtyProcess::resize(int rows, int cols)
{
    if (m_master < 0)
        return;
    struct winsize size = {};
    size.ws_row = static_cast<unsigned short>(qBound(1, rows, 0xffff));
    size.ws_col = static_cast<unsigned short>(qBound(1, cols, 0xffff));
    ::ioctl(m_master, TIOCSWINSZ, &size);
}

bool PtyProcess::inputHidden() const
{
    if (m_master < 0)
        return false;
    // On Linux the master reports the slave's settings. A line editor's raw mode is not canonical, so ordinary
    // typing at a shell prompt does not count; a password prompt reads a canonical line without echo.
    struct termios settings = {};
    if (::tcgetattr(m_master, &settings) != 0)
        return false;
    return (settings.c_lflag & ICANON) && !(settings.c_lflag & ECHO);
}

bool PtyProcess::readsKeys() const
{
    if (m_master < 0)
        return false;
    struct termios settings = {};
    if (::tcgetattr(m_master, &settings) != 0)
        return false;
    return !(settings.c_lflag & ICANON);
}

void PtyProcess::terminate()
{
    const bool wasRunning = m_master >= 0;
    closeMaster();
    if (m_pid > 0 && !m_reaped) {
        if (Reaper* reaper = Reaper::instance()) {
            reaper->terminate(static_cast<pid_t>(m_pid));
        } else {
            // No application object to wait with: end it now. The child is not reaped, so its pid and group are
            // still the terminal's.
            const pid_t session = static_cast<pid_t>(m_pid);
            ::kill(-session, SIGKILL);
            std::vector<SessionSweep::Session> sessions {
                { session, { { session, SessionSweep::startTime(session).value_or(0) } }, SessionSweep::Action::Kill }
            };
            SessionSweep::sweep(sessions);
            int status = 0;
            ::waitpid(static_cast<pid_t>(m_pid), &status, 0);
            m_reaped = true;
        }
    }
    if (wasRunning)
        qInfo("PtyProcess.terminate: pid %lld", m_pid);
}

QList<qint64> PtyProcess::listedSessions()
{
    return Reaper::listed();
}

void PtyProcess::closeMaster()
{
    if (m_master < 0)
        return;
    delete m_readNotifier;
    m_readNotifier = nullptr;
    delete m_writeNotifier;
    m_writeNotifier = nullptr;
    ::close(m_master);
    m_master = -1;
    m_writeQueue.clear();
    m_writeOffset = 0;
    m_pendingBytes = 0;
}
