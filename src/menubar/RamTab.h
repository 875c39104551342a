#pragma once

#include <QPointer>
#include <QWidget>

class MenuBarPanelState;
class QTimer;
class ResourceMonitor;
struct ResourceProcessRow;

// The RAM tab: memory and swap load with the build warning, the process counts, and the eight largest processes
// with a Kill button that asks for confirmation. Redrawn from each snapshot the monitor publishes.
class RamTab final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int rowLimit = 8;

    RamTab(ResourceMonitor* monitor, MenuBarPanelState& state, QWidget* parent = nullptr);

    // The symbol at the start of a process line, by its role.
    static QString processSymbol(const QString& role);

public slots:
    void refresh();
    // Once per burst of changes, on the next turn: a button may still be inside its click when the state changes.
    void scheduleRefresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* processRow(const ResourceProcessRow& row);

    QPointer<ResourceMonitor> m_monitor;
    MenuBarPanelState& m_state;
    QTimer* m_coalesce;
    // A snapshot arrived while the tab was hidden.
    bool m_stale = false;
};
