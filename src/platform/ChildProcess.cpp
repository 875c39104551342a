#include "platform/ChildProcess.h"

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

void ChildProcess::tieToApplication(QProcess& process, Group group)
{
    const pid_t application = ::getpid();
    process.setChildProcessModifier([application, group] {
        // Runs in the child between fork and exec, so only async-signal-safe calls. The ppid check closes the race
        // with a parent that died before prctl.
        if (group == Group::Own)
            ::setpgid(0, 0);
        ::signal(SIGPIPE, SIG_DFL);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != application)
            ::_exit(127);
    });
}
