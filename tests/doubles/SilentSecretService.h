#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QStringList>

// A Secret Service on the session bus that takes every call and never answers: to its clients it looks like a locked
// keyring whose unlock prompt nobody answers. It owns "org.freedesktop.secrets" while it lives and records the names
// of the calls it was sent.
class SilentSecretService final : public QDBusVirtualObject
{
public:
    static inline const QString serviceName = QStringLiteral("org.freedesktop.secrets");
    static inline const QString rootPath = QStringLiteral("/org/freedesktop/secrets");

    ~SilentSecretService() override
    {
        if (!m_registered)
            return;
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterService(serviceName);
        bus.unregisterObject(rootPath, QDBusConnection::UnregisterTree);
    }

    // False when the bus is missing or the name is taken.
    bool start()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.registerVirtualObject(rootPath, this, QDBusConnection::SubPath))
            return false;
        m_registered = true;
        return bus.registerService(serviceName);
    }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        // Taken and left unanswered: the caller waits for the reply.
        m_calls << message.interface() + QLatin1Char('.') + message.member();
        message.setDelayedReply(true);
        return true;
    }

    const QStringList& calls() const { return m_calls; }

private:
    bool m_registered = false;
    QStringList m_calls;
};
