#pragma once

#include "platform/SystemNotifier.h"

#include <QList>

// Records what was posted and answers as the user would, for tests of the notification logic.
class FakeSystemNotifier final : public SystemNotifier
{
    Q_OBJECT

public:
    using SystemNotifier::SystemNotifier;

    void bootstrap() override;
    void post(const Request& request) override;

    // bootstrap() then reports notifications unavailable for this reason.
    void setUnavailable(const QString& reason) { m_unavailableReason = reason; }
    // Responds to the latest posted request with that identifier; false when none was posted.
    bool respond(const QString& identifier, const QString& actionId);

    int bootstrapCount() const { return m_bootstraps; }
    const QList<Request>& posted() const { return m_posted; }
    void clearPosted() { m_posted.clear(); }

private:
    QString m_unavailableReason;
    int m_bootstraps = 0;
    QList<Request> m_posted;
};
