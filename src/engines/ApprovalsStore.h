#pragma once

#include <QObject>

// Outbound drafts waiting for the user's approval, with their notifications.
class ApprovalsStore final : public QObject
{
    Q_OBJECT

public:
    explicit ApprovalsStore(QObject* parent = nullptr);
};
