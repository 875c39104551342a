#include "platform/SessionSweep.h"

#include <algorithm>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
// A terminal's jobs fork as they are killed, and each pass misses what was forked after it read that process: a few
// passes end what a shell loop makes, and no session holds the sweep for long.
constexpr int maxPasses = 8;

struct Found
{
    SessionSweep::Member member;
    pid_t session = 0;
    bool zombie = false;
};

// "pid (comm) state ppid pgrp session ... starttime": fields counted from 1 as proc(5) does; the command may hold
// spaces and parentheses, so the fields are counted from the last ")".
bool readStat(pid_t pid, Found& found)
{
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    const int file = ::open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    char line[1024];
    ssize_t length = 0;
    do {
        length = ::read(file, line, sizeof line - 1);
    } while (length < 0 && errno == EINTR);
    ::close(file);
    if (length <= 0)
        return false;
    line[length] = '\0';
    const char* close = std::strrchr(line, ')');
    if (!close || close[1] != ' ')
        return false;
    const char* field = close + 2;
    for (int number = 3;; ++number) {
        if (number == 3)
            found.zombie = *field == 'Z' || *field == 'X';
        else if (number == 6)
            found.session = pid_t(std::strtol(field, nullptr, 10));
        else if (number == 22)
            break;
        field = std::strchr(field, ' ');
        if (!field)
            return false;
        ++field;
    }
    char* end = nullptr;
    found.member.startTime = std::strtoull(field, &end, 10);
    found.member.pid = pid;
    return end != field;
}

// One pass over /proc: the processes in any of `sessions` (sorted).
std::vector<Found> scan(const std::vector<pid_t>& sessions)
{
    std::vector<Found> members;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return members;
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0')
            continue;
        Found found;
        if (readStat(pid_t(pid), found) && std::binary_search(sessions.begin(), sessions.end(), found.session))
            members.push_back(found);
    }
    ::closedir(proc);
    return members;
}

// Signals the process only while it is the one that was seen: the pidfd holds it, so its pid cannot go to another
// process between the check of its start time and the signal.
bool signalMember(const SessionSweep::Member& member, int signal)
{
    const int pidfd = int(::syscall(SYS_pidfd_open, member.pid, 0));
    if (pidfd < 0) {
        if (errno != ENOSYS)
            return false; // gone
        // An old kernel: the check and the signal are a moment apart.
        return SessionSweep::startTime(member.pid) == member.startTime && ::kill(member.pid, signal) == 0;
    }
    const bool same = SessionSweep::startTime(member.pid) == member.startTime;
    const bool sent = same && ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0) == 0;
    ::close(pidfd);
    return sent;
}
} // namespace

std::optional<quint64> SessionSweep::startTime(pid_t pid)
{
    Found found;
    if (!readStat(pid, found))
        return std::nullopt;
    return found.member.startTime;
}

void SessionSweep::sweep(std::vector<Session>& sessions)
{
    std::vector<bool> again(sessions.size(), true);
    // Each process is signalled once a sweep, also when a later pass finds it again.
    std::vector<std::vector<Member>> reached(sessions.size());
    for (Session& session : sessions) {
        session.signalled = 0;
        session.running = 0;
    }
    for (int pass = 0; pass < maxPasses; ++pass) {
        std::vector<pid_t> ids;
        for (std::size_t i = 0; i < sessions.size(); ++i) {
            if (again[i])
                ids.push_back(sessions[i].id);
        }
        if (ids.empty())
            return;
        std::sort(ids.begin(), ids.end());
        const std::vector<Found> found = scan(ids);
        for (std::size_t i = 0; i < sessions.size(); ++i) {
            if (!again[i])
                continue;
            Session& session = sessions[i];
            std::vector<Member> members;
            for (const Found& process : found) {
                if (process.session == session.id)
                    members.push_back(process.member);
            }
            const auto known = [&session](const Member& member) {
                return std::find(session.members.begin(), session.members.end(), member) != session.members.end();
            };
            // None of the members left: the session is over, and what now has its id is another program's.
            if (std::none_of(members.begin(), members.end(), known)) {
                session.members.clear();
                session.running = 0;
                again[i] = false;
                continue;
            }
            int running = 0;
            int unknown = 0;
            for (const Found& process : found) {
                if (process.session != session.id || process.zombie)
                    continue;
                ++running;
                if (!known(process.member)) {
                    ++unknown; // a member for the next pass
                    continue;
                }
                if (session.action == Action::Look
                    || std::find(reached[i].begin(), reached[i].end(), process.member) != reached[i].end())
                    continue;
                bool sent = false;
                if (session.action == Action::Terminate) {
                    sent = signalMember(process.member, SIGTERM);
                    signalMember(process.member, SIGCONT);
                } else {
                    sent = signalMember(process.member, SIGKILL);
                }
                if (sent) {
                    reached[i].push_back(process.member);
                    ++session.signalled;
                }
            }
            session.members = std::move(members);
            session.running = running;
            again[i] = (session.action == Action::Terminate && unknown > 0)
                || (session.action == Action::Kill && running > 0);
        }
    }
}

// The guard knows each session's id and the start time of its first process. Only the first process still holding the
// id (alive or a zombie) proves the session is the one listed: then its group is killed, and every process with the
// session's id that started after it. Another process holding the id, or none, leaves the session alone: the listed
// one may have ended and its id gone to another program whose own first process has gone too. The passes go on until
// one finds none left (a pass misses what was forked after it listed /proc). It runs in bash where there is one: a pass
// over a thousand processes takes dash about a second, as its read builtin reads a byte per system call.
const char* SessionSweep::guardScript()
{
    return R"(trap '' HUP INT TERM PIPE
listed=' '
while read -r line; do
    case $line in
        +[0-9]*' '[0-9]*) entry=${line#+}; listed="$listed${entry% *}:${entry#* } " ;;
        -*) kept=' '
            for entry in $listed; do [ "${entry%:*}" = "${line#-}" ] || kept="$kept$entry "; done
            listed=$kept ;;
    esac
done
pass=0
while [ "$listed" != ' ' ] && [ $pass -lt 8 ]; do
    pass=$((pass + 1))
    kept=' '
    for entry in $listed; do
        id=${entry%:*}
        read -r fields 2>/dev/null < "/proc/$id/stat" || continue
        set -- ${fields##*') '}
        [ "${20}" = "${entry#*:}" ] || continue
        kill -KILL "-$id" 2>/dev/null
        kept="$kept$entry "
    done
    listed=$kept
    found=
    for stat in /proc/[0-9]*/stat; do
        read -r fields 2>/dev/null < "$stat" || continue
        set -- ${fields##*') '}
        [ "$1" = Z ] && continue
        case $listed in *" $4:"*)
            since=${listed#*" $4:"}
            [ "${20}" -ge "${since%% *}" ] 2>/dev/null || continue
            pid=${stat#/proc/}
            kill -KILL "${pid%/stat}" 2>/dev/null && found=1 ;;
        esac
    done
    [ -n "$found" ] || break
done
)";
}
