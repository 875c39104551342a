#pragma once

#include <QObject>

// The engine processes of the accounts and their runtime state.
class EngineManager final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int unreadTotal READ unreadTotal NOTIFY unreadTotalChanged)

public:
    explicit EngineManager(QObject* parent = nullptr);

    // Total number of unread messages in the local database.
    int unreadTotal() const { return m_unreadTotal; }

    // Stops every engine process and the MCP server; used when the application quits.
    void stopAll();

signals:
    void unreadTotalChanged(int unreadTotal);

private:
    void setUnreadTotal(int total);

    int m_unreadTotal = 0;
};
