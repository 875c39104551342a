#pragma once

#include <QTimer>
#include <QWidget>

class DevProcessCounts;
class DevWorkspaceController;
class QVBoxLayout;

// The Health And Usage tab: process and service tiles, the safety note, the accounts with their engine states, the
// assistant back-ends and readiness, the project folder's repository facts, the server agent scripts and the safety
// rules. Read-only; redrawn after each refresh of the workspace and each new process count.
class DevHealthPanel final : public QWidget
{
    Q_OBJECT

public:
    explicit DevHealthPanel(DevWorkspaceController* controller, QWidget* parent = nullptr);

    DevProcessCounts* processCounts() const { return m_counts; }
    // The value shown under a tile's title; empty when there is no such tile.
    QString tileValue(const QString& title) const;

private:
    void scheduleRefresh();
    void refresh();

    DevWorkspaceController* m_controller;
    DevProcessCounts* m_counts;
    QTimer m_coalesce;
    QVBoxLayout* m_column;
    QWidget* m_body = nullptr;
};
