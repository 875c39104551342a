#pragma once

#include "base/Result.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QSocketNotifier;

// One child process on a pseudo-terminal of its own: the child's session and controlling terminal is the pty's
// slave side, and this object holds the master side.
//
// Contract: GUI thread only (socket notifiers). Nothing blocks: the master is non-blocking, output arrives through
// `received` as the event loop reads it (a bounded slice per wake-up, so a flooding child never holds the thread for
// long), and input goes through a write queue that keeps typed-ahead text in order however much the pty takes at a
// time. The child is always reaped, also after this object is gone: terminate() closes the master (the shell gets
// SIGHUP) and sends SIGTERM to every process of the terminal's session, and what is left of the session a few seconds
// later gets SIGKILL; the passes over /proc that find the session's processes run off the GUI thread, and only
// processes seen in the session are signalled, never another program that was given a pid of the session's
// (SessionSweep). The session ends with the application too: the shell carries a parent-death signal, the
// application's end kills the sessions still running, and a crash kills their first process groups. Writes after the
// child ended or was terminated are dropped.
class PtyProcess final : public QObject
{
    Q_OBJECT

public:
    struct Launch
    {
        QString program; // absolute path, run as it is (no PATH search)
        QStringList arguments; // without the program; the program path is the child's argv[0]
        QStringList environment; // "NAME=value" strings: the child's whole environment
        QString workingDirectory; // empty: the application's own
        int rows = 24;
        int cols = 80;
    };

    explicit PtyProcess(QObject* parent = nullptr);
    ~PtyProcess() override;

    // Opens the pty and starts the child; fails when the pty cannot be made or the process cannot be forked. A
    // program that cannot be executed still starts: the child prints why on the terminal and exits with 127.
    Result<void> start(const Launch& launch);
    // Started, not terminated, and its pty not yet hung up.
    bool isRunning() const { return m_master >= 0; }
    qint64 pid() const { return m_pid; }
    // Queues bytes for the child's input; dropped when not running.
    void write(const QByteArray& bytes);
    qsizetype pendingWriteBytes() const { return m_pendingBytes; }
    // Tells the child its terminal's new size (it gets SIGWINCH).
    void resize(int rows, int cols);
    // The line discipline reads a line with echo off (a password prompt): what is typed now is not shown.
    bool inputHidden() const;
    // The child reads keys one at a time (a line editor, a full-screen program): the line discipline gathers no line
    // and echoes nothing itself.
    bool readsKeys() const;
    // Closes the master and ends the session (SIGTERM, then SIGKILL); nothing more is read or written.
    void terminate();
    // The sessions (by the pid of their first process) whose processes the application would end if it went now:
    // those of running terminals and those of terminated ones that still have a process left.
    static QList<qint64> listedSessions();

signals:
    // A slice of the child's output, in order.
    void received(const QByteArray& bytes);
    // The pty hung up: every holder of the slave side closed it (the child exited, or was terminated).
    void hungUp();
    // The child was reaped; `status` as waitpid gives it.
    void finished(int status);

private:
    void readAvailable();
    void flushWrites();
    void closeMaster();

    int m_master = -1;
    qint64 m_pid = 0;
    bool m_reaped = false;
    QSocketNotifier* m_readNotifier = nullptr;
    QSocketNotifier* m_writeNotifier = nullptr;
    QByteArray m_readBuffer;
    QList<QByteArray> m_writeQueue;
    qsizetype m_writeOffset = 0; // bytes of the queue's first entry already written
    qsizetype m_pendingBytes = 0;
};
