#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariantMap>

class Scheduler;
class SystemNotifier;

// The application's bridge to the desktop's notifications: one for each new inbound message (at most one per
// contact every four seconds) and one for each item that waits for approval, with Approve and Reject buttons. The
// user's clicks come back as application notifications: "qorv.openConversation" for a message,
// "qorv.approvalAction" for an approval.
class Notifier final : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 quietIntervalMs = 4000;
    static constexpr qsizetype bodyLength = 180;
    // The preference that turns message and approval notifications off alike; absent means on.
    static inline const QString notifyOnNewMessageKey = QStringLiteral("notifyOnNewMessage");
    static inline const QString approveAction = QStringLiteral("QORV_APPROVE");
    static inline const QString rejectAction = QStringLiteral("QORV_REJECT");
    static inline const QString approvalThread = QStringLiteral("qorv.approvals");

    // `scheduler` gives the clock of the quiet interval.
    Notifier(SystemNotifier* system, Scheduler& scheduler, QObject* parent = nullptr);

    // Finds out whether the desktop shows notifications; when it does not, one log line says why and every later
    // post is dropped.
    void bootstrap();

    // `contactId` is "ct:" + channel + ":" + handle; `channel` the channel code, shown by its display name.
    void notifyMessage(const QString& contactId, const QString& name, const QString& channel, const QString& body);
    // Posting the same kind and id again replaces the notification still shown.
    void notifyApproval(const QString& kind, const QString& id, const QString& title, const QString& body);

    static bool enabled();
    static QString approvalSubtitle(const QString& kind);

signals:
    // The user clicked a notification that should bring the main window to the front.
    void raiseRequested();

private:
    void handleResponse(const QString& actionId, const QVariantMap& userInfo);

    SystemNotifier* m_system;
    Scheduler& m_scheduler;
    bool m_available = true;
    // Time of the last message notification per contact; it only grows during the run.
    QHash<QString, qint64> m_lastFire;
};
