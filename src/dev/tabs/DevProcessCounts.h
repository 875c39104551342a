#pragma once

#include "base/WorkerRead.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

class ProcessTable;

// How many running processes mention each of a few words ("claude", "pavonet-agent-relay", ...), for the Server and
// Health tabs. The process table is read on a worker at refresh() (the newest read wins); until the first read
// delivers, and without a table, every count is 0.
class DevProcessCounts final : public QObject
{
    Q_OBJECT

public:
    DevProcessCounts(ProcessTable* table, QStringList needles, QObject* parent = nullptr);

    void refresh();
    int count(const QString& needle) const { return m_counts.value(needle, 0); }
    // Sets the counts as a read would; tests and the first drawing use it.
    void setCounts(QHash<QString, int> counts);

signals:
    void changed();

private:
    ProcessTable* m_table;
    QStringList m_needles;
    QHash<QString, int> m_counts;
    WorkerRead m_read { this };
};
