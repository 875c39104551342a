#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

// The desktop's user notifications: posting one, replacing it by its identifier, and the user's response.
//
// Contract: used on the GUI thread and never blocks it; posting is fire and forget and its errors are not reported.
// bootstrap() finds out, asynchronously, whether notifications can be shown at all; when they cannot (no session
// bus, no notification server), `unavailable` is emitted once and every later post is dropped. Posts made before the
// answer is known are held and sent once it is.
class SystemNotifier : public QObject
{
    Q_OBJECT

public:
    struct Action
    {
        QString id;
        QString title;
    };

    struct Request
    {
        // Posting the same identifier again replaces the notification still shown.
        QString identifier;
        QString title;
        QString subtitle;
        QString body;
        // Buttons, in order.
        QList<Action> actions;
        // Handed back with the response.
        QVariantMap userInfo;
        // Groups a conversation's notifications where the desktop supports it.
        QString threadId;
        bool sound = true;
    };

    // The action id of a click on the notification itself.
    static inline const QString clickAction = QStringLiteral("default");

    using QObject::QObject;
    ~SystemNotifier() override = default;

    virtual void bootstrap() = 0;
    virtual void post(const Request& request) = 0;

signals:
    // The user clicked the notification (`clickAction`) or one of its buttons.
    void responded(const QString& actionId, const QVariantMap& userInfo);
    // Notifications cannot be shown in this session; `reason` says why.
    void unavailable(const QString& reason);
};
