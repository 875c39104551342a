#pragma once

#include <QList>
#include <QPair>
#include <QSet>

class QProcess;

// How the application's own children start: with the default SIGPIPE back (the application ignores it and the
// child would inherit that), killed by the kernel when the application dies, even by a crash, and not started at
// all when the application is already gone.
class ChildProcess final
{
public:
    ChildProcess() = delete;

    enum class Group { Inherit, Own };

    // Sets the process's child modifier. `Group::Own` puts the child in a process group of its own, so that killing
    // the group also ends the helpers it starts. `inherited` are descriptors of this process that the child gets as
    // its descriptors 3, 4, ... in that order (at most eight; a browser's debugging pipe is 3 and 4); they may be
    // close-on-exec here, as every descriptor of ours should be.
    static void tieToApplication(QProcess& process, Group group = Group::Inherit, const QList<int>& inherited = {});

    // Kills (SIGKILL, which leaves them no time to write) every descendant of this process that holds one of the files,
    // given by device and inode, and waits a few seconds at most until they are gone. Their QProcess sees a crash.
    // Blocks the calling thread; safe on any thread. Returns the process ids killed.
    static QList<qint64> killDescendantsHolding(const QSet<QPair<quint64, quint64>>& files);
};
