#pragma once

#include "platform/SystemNotifier.h"

#include <QDBusConnection>
#include <QHash>
#include <QSet>

class QDBusPendingCallWatcher;

// Notifications through org.freedesktop.Notifications on the session bus, with buttons as notification actions.
// The server's numeric ids are kept per identifier for replacement until the server reports the notification
// closed. The subtitle becomes the first line of the body, since the protocol has no subtitle.
class FreedesktopNotifier final : public SystemNotifier
{
    Q_OBJECT

public:
    explicit FreedesktopNotifier(const QDBusConnection& bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    void bootstrap() override;
    void post(const Request& request) override;

private slots:
    // QtDBus subscribes to bus signals by slot signature.
    void handleActionInvoked(uint id, const QString& actionKey);
    void handleNotificationClosed(uint id, uint reason);

private:
    enum class State { Unknown, Probing, Available, Unavailable };

    void handleCapabilities(QDBusPendingCallWatcher* watcher);
    void send(const Request& request);
    void handleNotifyReply(QDBusPendingCallWatcher* watcher, const Request& request);
    void markUnavailable(const QString& reason);

    QDBusConnection m_bus;
    State m_state = State::Unknown;
    bool m_bodyMarkup = false;
    // Posts that wait for the server's capabilities.
    QList<Request> m_held;
    // Identifiers with a Notify call on its way; a repost waits for its id so it can replace it.
    QSet<QString> m_inFlight;
    QHash<QString, Request> m_waitingRepost;
    QHash<QString, uint> m_serverIds;
    struct Shown
    {
        QString identifier;
        QVariantMap userInfo;
    };
    QHash<uint, Shown> m_shown;
};
