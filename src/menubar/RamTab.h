#pragma once

#include "system/ResourceProcessRow.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class MenuBarPanelState;
class QTimer;
class ResourceMonitor;
template<class Record> class RecordRows;

// The RAM tab: memory and swap load with the build warning, the process counts, and the eight largest processes
// with a Kill button that asks for confirmation. Each snapshot the monitor publishes redraws only the lines that
// changed.
class RamTab final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int rowLimit = 8;

    // A line of the Memory card: a label and its value, the process counts, or the build warning.
    struct MemoryLine
    {
        enum class Kind { Metric, Counts, Warning };
        Kind kind = Kind::Metric;
        QString label;
        QString value;
        qint64 claude = 0;
        qint64 codex = 0;
        qint64 node = 0;

        bool operator==(const MemoryLine&) const = default;
    };

    RamTab(ResourceMonitor* monitor, MenuBarPanelState& state, QWidget* parent = nullptr);
    ~RamTab() override;

    // The symbol at the start of a process line, by its role.
    static QString processSymbol(const QString& role);

public slots:
    void refresh();
    // Once per burst of changes, on the next turn: a button may still be inside its click when the state changes.
    void scheduleRefresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* memoryLine(const MemoryLine& line);
    QWidget* processRow(const ResourceProcessRow& row);

    QPointer<ResourceMonitor> m_monitor;
    MenuBarPanelState& m_state;
    QTimer* m_coalesce;
    QWidget* m_memoryCard;
    std::unique_ptr<RecordRows<MemoryLine>> m_memory;
    std::unique_ptr<RecordRows<ResourceProcessRow>> m_processes;
    // A snapshot arrived while the tab was hidden.
    bool m_stale = false;
};
