#include "base/AppNotifications.h"

AppNotifications* AppNotifications::instance()
{
    static AppNotifications* notifications = new AppNotifications;
    return notifications;
}

void AppNotifications::post(const QString& name, const QVariant& object)
{
    emit instance()->posted(name, object);
}

void AppNotifications::postQueued(const QString& name, const QVariant& object)
{
    QMetaObject::invokeMethod(
        instance(), [name, object] { emit instance()->posted(name, object); }, Qt::QueuedConnection);
}
