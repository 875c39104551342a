#pragma once

#include <QList>
#include <QString>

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

    // The programs this application starts to work on a database file, by the file's path, so that they alone are
    // stopped when the file is found gone; what runs in a terminal of ours is never touched. Safe on any thread. An
    // empty path names no database: nothing is registered, stopped or refused for it.

    // Registers a process that has just been started (its pid known) as a client of the database. For a database
    // already stopped it is killed at once.
    static void registerDatabaseClient(QProcess& process, const QString& databasePath);
    // Kills (SIGKILL) every registered client of the database still running, with the whole process group of each
    // that leads its own, and waits a few seconds at most until they are gone; their QProcess sees a crash. From then
    // on the database takes no clients, until the file is opened afresh. Blocks the calling thread. Returns the process
    // ids of the clients killed.
    static QList<qint64> stopDatabaseClients(const QString& databasePath);
    // The database takes clients again: the file at the path was opened afresh (the first connection to it since).
    static void allowDatabaseClients(const QString& databasePath);
    // False once the database's clients were stopped: a new one would open whatever is at the path now.
    static bool mayStartDatabaseClient(const QString& databasePath);
};
