#pragma once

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
    // the group also ends the helpers it starts.
    static void tieToApplication(QProcess& process, Group group = Group::Inherit);
};
