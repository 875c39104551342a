#pragma once

#include "db/OpsRows.h"
#include "work/console/WorkSeeds.h"
#include "work/rows/WorkReviewRow.h"

#include <QColor>

// An ops ask: its urgency, the question, and where it waits or how it was answered; an "open" or "answered" badge.
class WorkAskRow final : public WorkReviewRow
{
    Q_OBJECT

public:
    WorkAskRow(const OpsAskRow& ask, const QColor& accent, QWidget* parent = nullptr);
    const OpsAskRow& seed() const { return m_ask; }
    void setSeed(const OpsAskRow& ask);

private:
    OpsAskRow m_ask;
    QColor m_accent;
};

// A decision: its risk, title and status with the proposal; approve and reject while proposed, else its status.
class WorkDecisionReviewRow final : public WorkReviewRow
{
    Q_OBJECT

public:
    WorkDecisionReviewRow(const WorkDecisionSeed& decision, const QColor& accent, QWidget* parent = nullptr);
    const WorkDecisionSeed& seed() const { return m_decision; }
    void setSeed(const WorkDecisionSeed& decision);

signals:
    void statusRequested(const WorkDecisionSeed& decision, const QString& status);

private:
    WorkDecisionSeed m_decision;
    QColor m_accent;
    bool m_proposed = false;
};

// A work item: its priority, title and status; mark done until it is done, then a green "done".
class WorkItemReviewRow final : public WorkReviewRow
{
    Q_OBJECT

public:
    WorkItemReviewRow(const WorkItemSeed& item, const QColor& accent, QWidget* parent = nullptr);
    const WorkItemSeed& seed() const { return m_item; }
    void setSeed(const WorkItemSeed& item);

signals:
    void doneRequested(const WorkItemSeed& item);

private:
    WorkItemSeed m_item;
    bool m_done = false;
    bool m_shown = false;
};

// A memory proposal: its kind, body and status with the source; approve and reject while proposed.
class WorkMemoryReviewRow final : public WorkReviewRow
{
    Q_OBJECT

public:
    WorkMemoryReviewRow(const WorkMemorySeed& memory, const QColor& accent, QWidget* parent = nullptr);
    const WorkMemorySeed& seed() const { return m_memory; }
    void setSeed(const WorkMemorySeed& memory);

signals:
    void statusRequested(const WorkMemorySeed& memory, const QString& status);

private:
    WorkMemorySeed m_memory;
    QColor m_accent;
    bool m_proposed = false;
};
