#include "platform/LauncherBadgeSink.h"

#include <QDBusMessage>
#include <QVariantMap>

#include <algorithm>

const char* const LauncherBadgeSink::appUri = "application://" PAVONET_APP_ID ".desktop";

LauncherBadgeSink::LauncherBadgeSink(const QDBusConnection& bus)
    : m_bus(bus)
{
}

void LauncherBadgeSink::setCount(int count)
{
    if (!m_bus.isConnected())
        return;
    QDBusMessage update
        = QDBusMessage::createSignal(QStringLiteral("/com/qorv/pavonet/LauncherEntry"),
                                     QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
    const QVariantMap properties { { QStringLiteral("count"), qint64(std::max(count, 0)) },
                                   { QStringLiteral("count-visible"), count > 0 } };
    update << QString::fromLatin1(appUri) << properties;
    m_bus.send(update);
}
