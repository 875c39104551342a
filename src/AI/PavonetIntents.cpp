#include "AI/PavonetIntents.h"

#include "AI/AskJexIntent.h"
#include "platform/SingleInstance.h"

#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDebug>

PavonetIntents::PavonetIntents(const JexAI& ai, QObject* parent)
    : QObject(parent)
    , m_ai(ai)
{
    connect(&m_check, &QTimer::timeout, this, &PavonetIntents::check);
}

PavonetIntents::~PavonetIntents()
{
    disconnectBus();
}

bool PavonetIntents::start(const QString& serviceName, int checkIntervalMs, int pingTimeoutMs)
{
    m_serviceName = serviceName;
    m_pingTimeoutMs = pingTimeoutMs;
    if (!connectBus())
        return false;
    m_check.start(checkIntervalMs);
    return true;
}

bool PavonetIntents::connectBus()
{
    m_connectionName = QStringLiteral("pavonet-intents-%1").arg(++m_connections);
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName);
    if (!bus.isConnected()) {
        qInfo("PavonetIntents.register: no session bus; Ask Jex is not offered there");
        return false;
    }
    if (!bus.registerObject(QLatin1String(objectPath), this, QDBusConnection::ExportScriptableSlots)) {
        qWarning().noquote() << "PavonetIntents.register: cannot export the object:" << bus.lastError().message();
        return false;
    }
    // In line rather than refused: a replaced connection's name is released only once the bus has seen it close.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> name = bus.interface()->registerService(
        m_serviceName, QDBusConnectionInterface::QueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (!name.isValid() || name.value() == QDBusConnectionInterface::ServiceNotRegistered)
        qWarning().noquote() << "PavonetIntents.register: the name" << m_serviceName << "is taken";
    return true;
}

void PavonetIntents::disconnectBus()
{
    if (m_connectionName.isEmpty())
        return;
    QDBusConnection(m_connectionName).unregisterObject(QLatin1String(objectPath));
    QDBusConnection::disconnectFromBus(m_connectionName);
    m_connectionName.clear();
}

void PavonetIntents::check()
{
    if (m_pinging || m_connectionName.isEmpty())
        return;
    QDBusConnection bus(m_connectionName);
    // A call the bus itself answers: Qt answers a ping to the connection's own name in the process, without the
    // socket, so only a reply read from the bus shows that the connection still reads.
    QDBusMessage ping = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                       QStringLiteral("/org/freedesktop/DBus"),
                                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId"));
    m_pinging = true;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(ping, m_pingTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, name = m_connectionName] {
        watcher->deleteLater();
        m_pinging = false;
        // Any answer, also an error, shows that the connection still reads; only silence means it stalled.
        const QDBusError::ErrorType error = watcher->isError() ? watcher->error().type() : QDBusError::NoError;
        if ((error != QDBusError::NoReply && error != QDBusError::Timeout) || name != m_connectionName)
            return;
        qWarning().noquote() << "PavonetIntents.check: the bus connection stopped answering ("
                             << watcher->error().message() << "); connecting again";
        // Questions on the old connection can no longer be answered: their tools stop.
        for (const quint64 id : m_asks.keys())
            finishAsk(id);
        disconnectBus();
        connectBus();
    });
}

void PavonetIntents::QuickCapture()
{
    if (m_quickCapture)
        m_quickCapture();
}

QString PavonetIntents::Ask(const QString& question, const QDBusMessage& message)
{
    QDBusConnection bus(m_connectionName);
    if (question.toUtf8().size() > SingleInstance::maxQuestionBytes) {
        bus.send(message.createErrorReply(QLatin1String(failedError),
                                          QStringLiteral("Asking Pavonet failed: the question is longer than %1 bytes.")
                                              .arg(SingleInstance::maxQuestionBytes)));
        return QString();
    }
    message.setDelayedReply(true);
    const quint64 id = ++m_nextAsk;
    // An asker that leaves the bus (killed, Ctrl+C) no longer waits: its question is dropped and its tool stopped.
    auto* asker = new QDBusServiceWatcher(message.service(), bus, QDBusServiceWatcher::WatchForUnregistration, this);
    connect(asker, &QDBusServiceWatcher::serviceUnregistered, this, [this, id] { finishAsk(id); });
    const AssistantCall call
        = AskJexIntent::perform(m_ai, question, asker, [this, bus, message, id](Result<QString> answer) mutable {
              bus.send(answer.ok() ? message.createReply(answer.value())
                                   : message.createErrorReply(QLatin1String(failedError), answer.error()));
              finishAsk(id);
          });
    m_asks.insert(id, { call, asker });
    return QString();
}

void PavonetIntents::finishAsk(quint64 id)
{
    const PendingAsk ask = m_asks.take(id);
    ask.call.cancel();
    if (ask.asker)
        ask.asker->deleteLater();
}
