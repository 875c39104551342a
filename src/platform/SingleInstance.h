#pragma once

#include "base/Result.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QLocalServer;
class QLocalSocket;

// Keeps one running instance per user. The first process listens on a user-private local socket in
// $XDG_RUNTIME_DIR (else in a private folder of the user's cache folder); a later start (the browser opening a
// qorv-companion:// link, say) forwards its URLs there, waits until the running instance confirms them, and ends.
class SingleInstance final : public QObject
{
    Q_OBJECT

public:
    enum class Role {
        Primary, // no instance was running: this process listens now
        Forwarded, // the URLs went to the running instance; this process should exit
        NotAcknowledged, // an instance runs, but it did not confirm the URLs: they may be lost
        Failed, // neither: the running instance did not answer and the socket could not be taken over
    };

    explicit SingleInstance(const QString& socketPath = defaultSocketPath(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // Decides the role; forwards `urls` when another instance runs. Blocks for a second or so when none answers,
    // and up to half a minute while a busy running instance has not confirmed the URLs yet.
    Role claim(const QStringList& urls);

    // Stops listening and lets go of the lock, so a start made while this process quits becomes the running
    // instance instead of waiting for an answer that will not come. Connections already open stay.
    void release();

    QString socketPath() const { return m_socketPath; }
    static QString defaultSocketPath();

    // A later start's question for the running instance's assistant ("pavonet --ask"). Blocks until the answer or
    // the failure comes back, or `timeoutMs` passes; fails at once when no instance of this user is running.
    Result<QString> ask(const QString& question, qint64 timeoutMs);
    // The running instance's side: called on the GUI thread with each question; `reply` sends the answer or the
    // failure back (at most once; dropped when the asker is gone). The handler returns what to do when the asker goes
    // away before its answer (killed, Ctrl+C): stop working on it. Without a handler questions are refused.
    using AskReply = std::function<void(Result<QString>)>;
    using AskerGone = std::function<void()>;
    using AskHandler = std::function<AskerGone(const QString& question, AskReply reply)>;
    void setAskHandler(AskHandler handler);
    // The longest question, in UTF-8 bytes, that is asked or answered; the same limit holds on the session bus.
    static constexpr qsizetype maxQuestionBytes = 64 * 1024;

signals:
    // Each URL that a later start forwarded, in the order given on its command line.
    void urlReceived(const QString& url);
    // A later start without URLs: the user started the application again and expects its window.
    void activationRequested();

private:
    enum class LockResult { Acquired, Busy, Error };
    enum class Delivery { NoListener, Acknowledged, Unacknowledged };

    Delivery forward(const QByteArray& message);
    LockResult tryLock();
    void releaseLock();
    bool listen();
    void acceptConnections();
    void receive(QLocalSocket* socket);
    void answerAsk(QLocalSocket* socket, const QString& question);

    QString m_socketPath;
    QLocalServer* m_server = nullptr;
    // An exclusive lock on "<socket>.lock", held by the primary for its whole run; the kernel releases it on a crash.
    int m_lockFd = -1;
    AskHandler m_askHandler;
};
