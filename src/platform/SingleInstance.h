#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

// Keeps one running instance per user. The first process listens on a user-private local socket in
// $XDG_RUNTIME_DIR; a later start (the browser opening a qorv-companion:// link, say) forwards its URLs there and ends.
class SingleInstance final : public QObject
{
    Q_OBJECT

public:
    enum class Role {
        Primary, // no instance was running: this process listens now
        Forwarded, // the URLs went to the running instance; this process should exit
        Failed, // neither: the running instance did not answer and the socket could not be taken over
    };

    explicit SingleInstance(const QString& socketPath = defaultSocketPath(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // Decides the role; forwards `urls` when another instance runs. Blocks for at most a second or so.
    Role claim(const QStringList& urls);

    QString socketPath() const { return m_socketPath; }
    static QString defaultSocketPath();

signals:
    // Each URL that a later start forwarded, in the order given on its command line.
    void urlReceived(const QString& url);
    // A later start without URLs: the user started the application again and expects its window.
    void activationRequested();

private:
    enum class LockResult { Acquired, Busy, Error };

    bool forward(const QByteArray& message);
    LockResult tryLock();
    void releaseLock();
    bool listen();
    void acceptConnections();
    void receive(QLocalSocket* socket);

    QString m_socketPath;
    QLocalServer* m_server = nullptr;
    // An exclusive lock on "<socket>.lock", held by the primary for its whole run; the kernel releases it on a crash.
    int m_lockFd = -1;
};
