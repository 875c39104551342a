#include "AI/PavonetIntents.h"

#include "AI/AskJexIntent.h"

#include <QDebug>

PavonetIntents::PavonetIntents(QObject* parent)
    : QObject(parent)
    , m_bus(QDBusConnection::sessionBus())
{
}

bool PavonetIntents::registerOn(const QDBusConnection& bus, const QString& serviceName)
{
    m_bus = bus;
    if (!m_bus.isConnected()) {
        qInfo("PavonetIntents.register: no session bus; Ask Jex is not offered there");
        return false;
    }
    if (!m_bus.registerObject(QLatin1String(objectPath), this, QDBusConnection::ExportScriptableSlots)) {
        qWarning().noquote() << "PavonetIntents.register: cannot export the object:" << m_bus.lastError().message();
        return false;
    }
    if (!m_bus.registerService(serviceName))
        qWarning().noquote() << "PavonetIntents.register: the name" << serviceName << "is taken";
    return true;
}

QString PavonetIntents::Ask(const QString& question, const QDBusMessage& message)
{
    message.setDelayedReply(true);
    QDBusConnection bus = m_bus;
    AskJexIntent::perform(question, this, [bus, message](Result<QString> answer) mutable {
        bus.send(answer.ok() ? message.createReply(answer.value())
                             : message.createErrorReply(QLatin1String(failedError), answer.error()));
    });
    return QString();
}
