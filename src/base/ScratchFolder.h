#pragma once

#include <QString>
#include <QTemporaryDir>

// A private (0700) folder for one job's temporary files (a prompt and its answer, converted audio), named
// <base>/<prefix>XXXXXX and removed with everything in it when this object goes. While it exists this process holds a
// lock on it, so that removeStale() can tell a folder left behind by a process that was killed from one that a
// running process still uses.
class ScratchFolder final
{
public:
    ScratchFolder(const QString& base, const QString& prefix);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    bool isValid() const { return m_lockFd >= 0; }
    // Why the folder could not be made; empty when it is valid.
    QString errorString() const { return m_error; }
    QString path() const { return m_folder.path(); }
    QString filePath(const QString& name) const { return m_folder.filePath(name); }

    // "PAVONET_SCRATCH=<folder>": given in the environment of a job's program, it marks the helpers the program starts,
    // also those that leave the folder and the program's session.
    static constexpr const char* markVariable = "PAVONET_SCRATCH";
    QString mark() const { return markFor(path()); }
    static QString markFor(const QString& folder);

    // Kills (SIGKILL) this user's processes that work inside `folder` or carry its mark; returns how many. Reads
    // /proc: call it off the GUI thread. A helper that both leaves the folder and clears its environment is not found.
    static int killProcessesInside(const QString& folder);

    // Removes the folders <base>/<prefix>XXXXXX of this user that no living process holds, after killing this user's
    // processes still working in them; returns how many.
    static int removeStale(const QString& base, const QString& prefix);

private:
    QTemporaryDir m_folder;
    int m_lockFd = -1;
    QString m_error;
};
