#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

// Process-wide notifications that cross areas. Core code posts here and never calls into a widget; any part that
// cares connects to `posted` and filters by name. Delivery is direct, on the posting thread (the GUI thread).
class AppNotifications final : public QObject
{
    Q_OBJECT

public:
    static AppNotifications* instance();

    static void post(const QString& name, const QVariant& object = {});
    // Delivered on the next turn of the event loop: for a poster that may be inside an observer's own call.
    static void postQueued(const QString& name, const QVariant& object = {});

signals:
    void posted(const QString& name, const QVariant& object);

private:
    AppNotifications() = default;
};

// Names of the notifications, exactly as other processes and parts spell them.
namespace NotificationName {
inline const QString openConversation = QStringLiteral("qorv.openConversation");
inline const QString openSettings = QStringLiteral("qorv.openSettings");
inline const QString openWorkConsole = QStringLiteral("qorv.openWorkConsole");
inline const QString approvalAction = QStringLiteral("qorv.approvalAction");
inline const QString focusComposer = QStringLiteral("qorv.focusComposer");
inline const QString activeWorkspaceChanged = QStringLiteral("qorv.activeWorkspaceChanged");
} // namespace NotificationName
