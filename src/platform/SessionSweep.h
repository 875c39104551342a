#pragma once

#include <QtGlobal>

#include <optional>
#include <vector>

#include <sys/types.h>

// Ends what is left of terminal sessions without reaching any other program, for the sessions of PtyProcess.
//
// A session is named by its id, the pid of its first process. Once every process of a session has gone, the kernel
// may give that pid to another program, which may make a session of its own with the same id; a signal to the id's
// group, or to every process /proc lists with that session id, then hits that program. So a session is followed by
// its members: each process seen in it, pid and start time together (a pid alone is reused). A process is signalled
// only while it is still in the session and was seen in it before; the processes a pass finds beside them are taken
// as members for the next pass, as a session's id cannot be given out again while one of its members lives. A pass
// that finds none of the members left in the session says the session is over.
//
// Contract: any thread; it reads /proc and sends signals, and blocks for one pass over /proc per pass. One pass over
// /proc serves every session handed to it.
class SessionSweep final
{
public:
    struct Member
    {
        pid_t pid = 0;
        quint64 startTime = 0; // clock ticks after boot, as /proc/<pid>/stat gives it
        bool operator==(const Member&) const = default;
    };

    enum class Action {
        Look, // signal nothing: learn the members and whether any is left
        Terminate, // SIGTERM (then SIGCONT, a stopped job acts on SIGTERM only once it runs) to the members
        Kill, // SIGKILL to the members, pass after pass, until none is left
    };

    struct Session
    {
        pid_t id = 0;
        std::vector<Member> members; // seen in it; after a sweep, those found in it
        Action action = Action::Look;
        int signalled = 0; // after a sweep: how many processes it reached
        // After a sweep: no member is left running (a zombie runs no more). Its members are then gone or zombies.
        bool over() const { return running == 0; }
        int running = 0;
    };

    // The start time of a process, when it exists; one file read.
    static std::optional<quint64> startTime(pid_t pid);
    // Sweeps `sessions`: a pass over /proc, and more while a session to terminate finds members it did not know (a
    // pass misses what was forked after it read the process) or a session to kill has members left; at most a few.
    static void sweep(std::vector<Session>& sessions);
    // The shell script of the guard that ends the sessions once the application is gone: it reads "+<id> <start
    // time of the first process>" and "-<id>" lines from its input, and when the input closes it kills what is
    // left of the sessions still listed whose first process is still the one listed. Run it with bash or sh, `-c`.
    static const char* guardScript();
};
