#include "platform/FreedesktopNotifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDebug>

namespace {
const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
const QString appName = QStringLiteral("Pavonet");
const QString appId = QStringLiteral(PAVONET_APP_ID);
const QString soundName = QStringLiteral("message-new-instant");
constexpr int serverDefaultTimeout = -1;

QDBusMessage call(const QString& method)
{
    return QDBusMessage::createMethodCall(service, path, interface, method);
}
} // namespace

FreedesktopNotifier::FreedesktopNotifier(const QDBusConnection& bus, QObject* parent)
    : SystemNotifier(parent)
    , m_bus(bus)
{
}

void FreedesktopNotifier::bootstrap()
{
    if (m_state != State::Unknown)
        return;
    if (!m_bus.isConnected()) {
        markUnavailable(QStringLiteral("no session bus"));
        return;
    }
    m_state = State::Probing;
    m_bus.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                  SLOT(handleActionInvoked(uint, QString)));
    m_bus.connect(service, path, interface, QStringLiteral("NotificationClosed"), this,
                  SLOT(handleNotificationClosed(uint, uint)));
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call(QStringLiteral("GetCapabilities"))), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) { handleCapabilities(finished); });
}

void FreedesktopNotifier::handleCapabilities(QDBusPendingCallWatcher* watcher)
{
    watcher->deleteLater();
    const QDBusPendingReply<QStringList> reply = *watcher;
    if (reply.isError()) {
        markUnavailable(QStringLiteral("no notification server (%1)").arg(reply.error().name()));
        return;
    }
    m_state = State::Available;
    m_bodyMarkup = reply.value().contains(QStringLiteral("body-markup"));
    const QList<Request> held = std::exchange(m_held, {});
    for (const Request& request : held)
        post(request);
}

void FreedesktopNotifier::post(const Request& request)
{
    switch (m_state) {
    case State::Unknown:
        m_held << request;
        bootstrap();
        return;
    case State::Probing:
        m_held << request;
        return;
    case State::Unavailable:
        return;
    case State::Available:
        break;
    }
    if (m_inFlight.contains(request.identifier)) {
        m_waitingRepost.insert(request.identifier, request);
        return;
    }
    send(request);
}

void FreedesktopNotifier::send(const Request& request)
{
    QStringList actions { clickAction, QString() };
    for (const Action& action : request.actions)
        actions << action.id << action.title;
    QVariantMap hints { { QStringLiteral("desktop-entry"), appId } };
    if (request.sound)
        hints.insert(QStringLiteral("sound-name"), soundName);
    QString body = request.subtitle.isEmpty() ? request.body : request.subtitle + QLatin1Char('\n') + request.body;
    if (m_bodyMarkup)
        body = body.toHtmlEscaped();

    QDBusMessage notify = call(QStringLiteral("Notify"));
    notify << appName << m_serverIds.value(request.identifier, 0u) << appId << request.title << body << actions << hints
           << serverDefaultTimeout;
    m_inFlight.insert(request.identifier);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(notify), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, request](QDBusPendingCallWatcher* finished) { handleNotifyReply(finished, request); });
}

void FreedesktopNotifier::handleNotifyReply(QDBusPendingCallWatcher* watcher, const Request& request)
{
    watcher->deleteLater();
    m_inFlight.remove(request.identifier);
    const QDBusPendingReply<uint> reply = *watcher;
    if (reply.isError()) {
        if (reply.error().type() == QDBusError::ServiceUnknown)
            markUnavailable(QStringLiteral("the notification server left the bus"));
    } else {
        const uint id = reply.value();
        if (const uint previous = m_serverIds.value(request.identifier, 0u); previous != 0 && previous != id)
            m_shown.remove(previous);
        m_serverIds.insert(request.identifier, id);
        m_shown.insert(id, { request.identifier, request.userInfo });
    }
    if (const auto waiting = m_waitingRepost.constFind(request.identifier); waiting != m_waitingRepost.constEnd()) {
        const Request repost = waiting.value();
        m_waitingRepost.erase(waiting);
        post(repost);
    }
}

void FreedesktopNotifier::handleActionInvoked(uint id, const QString& actionKey)
{
    // The signal goes to every client of the server; ids we did not post belong to other applications.
    const auto shown = m_shown.constFind(id);
    if (shown == m_shown.constEnd())
        return;
    emit responded(actionKey, shown->userInfo);
}

void FreedesktopNotifier::handleNotificationClosed(uint id, uint)
{
    const auto shown = m_shown.constFind(id);
    if (shown == m_shown.constEnd())
        return;
    if (m_serverIds.value(shown->identifier) == id)
        m_serverIds.remove(shown->identifier);
    m_shown.erase(shown);
}

void FreedesktopNotifier::markUnavailable(const QString& reason)
{
    if (m_state == State::Unavailable)
        return;
    m_state = State::Unavailable;
    m_held.clear();
    m_waitingRepost.clear();
    emit unavailable(reason);
}
