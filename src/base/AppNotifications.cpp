#include "base/AppNotifications.h"

#include <QCoreApplication>

AppNotifications* AppNotifications::instance()
{
    static AppNotifications* notifications = [] {
        auto* created = new AppNotifications;
        // A worker's connection may ask first; queued posts must still be delivered on the GUI thread, which
        // outlives every worker.
        if (QCoreApplication* application = QCoreApplication::instance())
            created->moveToThread(application->thread());
        return created;
    }();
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
