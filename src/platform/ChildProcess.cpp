#include "platform/ChildProcess.h"

#include <QProcess>

#include <array>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {
constexpr int firstInherited = 3;
constexpr int maxInherited = 8;
} // namespace

void ChildProcess::tieToApplication(QProcess& process, Group group, const QList<int>& inherited)
{
    const pid_t application = ::getpid();
    std::array<int, maxInherited> descriptors {};
    const int count = int(std::min<qsizetype>(inherited.size(), maxInherited));
    Q_ASSERT(inherited.size() <= maxInherited);
    for (int i = 0; i < count; ++i)
        descriptors[size_t(i)] = inherited.at(i);
    process.setChildProcessModifier([application, group, descriptors, count] {
        // Runs in the child between fork and exec, so only async-signal-safe calls. The ppid check closes the race
        // with a parent that died before prctl.
        if (group == Group::Own)
            ::setpgid(0, 0);
        ::signal(SIGPIPE, SIG_DFL);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != application)
            ::_exit(127);
        // First above every target (and closed at exec), so that placing one never closes another still to be placed;
        // a copy made by dup2 stays open across exec.
        std::array<int, maxInherited> moved {};
        for (int i = 0; i < count; ++i) {
            moved[size_t(i)] = ::fcntl(descriptors[size_t(i)], F_DUPFD_CLOEXEC, firstInherited + count);
            if (moved[size_t(i)] < 0)
                ::_exit(127);
        }
        for (int i = 0; i < count; ++i) {
            if (::dup2(moved[size_t(i)], firstInherited + i) < 0)
                ::_exit(127);
        }
    });
}
