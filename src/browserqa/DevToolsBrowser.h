#pragma once

#include "base/Result.h"
#include "browserqa/DevToolsTransport.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class DevToolsChannel;
class QProcess;

// A browser this application launched, driven over its debugging pipe (DevToolsPipe), so that it opens no port any
// other program could drive it through. A page is a session on the pipe: commands to it carry its session id, and so
// does everything it sends. Every controller of one profile shares the browser (a browser refuses a second process
// on a profile in use); the last one to let go ends it: the browser is asked to end and killed if it has not after a
// grace period. Used on the GUI thread only.
class DevToolsBrowser final : public QObject, public std::enable_shared_from_this<DevToolsBrowser>
{
    Q_OBJECT

public:
    // The browser launched for that profile folder, while it runs.
    static std::shared_ptr<DevToolsBrowser> running(const QString& profile);
    // Starts `executable` with `arguments` and the debugging pipe as its descriptors 3 and 4.
    static Result<std::shared_ptr<DevToolsBrowser>> launch(const QString& executable, const QStringList& arguments,
                                                           const QString& profile);

    ~DevToolsBrowser() override;

    bool isRunning() const;
    // Why the process could not be started, once that is known; empty otherwise.
    const QString& startFailure() const { return m_startFailure; }
    // A command of the browser itself. `answered` gets its reply (an error reply too), or none when the browser ends
    // first or no reply came within `timeoutMs`; never once `context` is gone.
    void call(const QString& method, const QJsonObject& params, int timeoutMs, QObject* context,
              std::function<void(const std::optional<QJsonObject>& reply)> answered);
    // A command to the page of `sessionId`.
    void sendToSession(const QString& sessionId, QJsonObject command);
    // Ends the session; the page stays open in the browser.
    void detach(const QString& sessionId);
    // See DevToolsChannel::dispose().
    void dispose(QImage picture);

signals:
    void sessionMessageReceived(const QString& sessionId, const DevToolsMessage& message);
    // The page of the session closed or crashed, or the session was detached.
    void sessionEnded(const QString& sessionId);
    // The pipe closed or the process ended; once.
    void ended(const QString& reason);

private:
    struct Pending
    {
        QPointer<QObject> context;
        std::function<void(const std::optional<QJsonObject>& reply)> answered;
    };

    DevToolsBrowser(QProcess* process, int pipe, QString profile);
    void take(const DevToolsMessage& message);
    void answer(qint64 id, const std::optional<QJsonObject>& reply);
    void end(const QString& reason);
    // Asks the process to end, without waiting for it.
    void terminate();
    // The shared pointer's deleter.
    static void release(DevToolsBrowser* browser);

    QString m_profile;
    QProcess* m_process;
    DevToolsChannel* m_channel;
    bool m_ended = false;
    QString m_startFailure;
    qint64 m_nextId = 1;
    QHash<qint64, Pending> m_pending;
    // Above zero while a signal of this object is out: its last owner may let go inside a receiver.
    int m_emitting = 0;
};
