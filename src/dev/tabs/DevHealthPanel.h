#pragma once

#include <QTimer>
#include <QWidget>

#include <memory>

class DevProcessCounts;
class DevWorkspaceController;
class QVBoxLayout;

// The Health And Usage tab: process and service tiles, the safety note, the accounts with their engine states, the
// assistant back-ends and readiness, the project folder's repository facts, the server agent scripts and the safety
// rules. Read-only; looked at again after each refresh of the workspace and each new process count, and then only
// the parts that changed are drawn again.
class DevHealthPanel final : public QWidget
{
    Q_OBJECT

public:
    explicit DevHealthPanel(DevWorkspaceController* controller, QWidget* parent = nullptr);
    ~DevHealthPanel() override;

    DevProcessCounts* processCounts() const { return m_counts; }
    // The value shown under a tile's title; empty when there is no such tile.
    QString tileValue(const QString& title) const;
    // The drawn parts: the tiles, the four key-value sections, the safety note, then the accounts.
    QList<QWidget*> partWidgets() const;

private:
    struct Parts;

    void scheduleRefresh();
    void build();
    void refresh();

    DevWorkspaceController* m_controller;
    DevProcessCounts* m_counts;
    QTimer m_coalesce;
    QVBoxLayout* m_column;
    std::unique_ptr<Parts> m_parts;
};
