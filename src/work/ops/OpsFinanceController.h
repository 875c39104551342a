#pragma once

#include "base/CoalescedCall.h"
#include "base/WorkerRead.h"
#include "db/WorkRows.h"

#include <QList>
#include <QObject>
#include <QString>

class EngineManager;
class LocalDB;

// The Ops work rows that speak of money matters, read in one go on a worker: the first finance rows of the module
// in each query's order, however many other rows come before them, and how many finance rows there are in all. The
// items are those of the search it was read for, looked for among every finance item.
struct OpsFinanceSnapshot
{
    QList<WorkContextRow> contexts;
    QList<WorkItemRecord> items;
    QList<WorkDecisionRecord> decisions;
    QList<WorkEvidenceRecord> evidence;
    WorkWordCounts counts;
    // The search, trimmed and lower-cased (empty: none), and how many finance items it found in all.
    QString search;
    int foundItems = 0;
};

// The Ops finance screen's state: the finance snapshot (read when the screen opens, each time it comes back on
// screen, after each approval proposal and for each change of the search, the newest read winning), the search and
// the "Approval" action. GUI thread only.
class OpsFinanceController final : public QObject
{
    Q_OBJECT

public:
    static constexpr int contextLimit = 100;
    static constexpr int rowLimit = 200;
    static constexpr int linesShown = 6;

    // `engine`, when given, makes every change of the inbox read again, as agents write beside it.
    OpsFinanceController(LocalDB& db, const QString& dbPath, EngineManager* engine = nullptr,
                         QObject* parent = nullptr);

    // `search` trimmed and lower-cased; empty for every finance item.
    static OpsFinanceSnapshot read(LocalDB& db, const QString& search = {});
    void refresh();
    // The screen went off screen, or came back: coming back after a hidden spell reads again, since agents and other
    // programs write beside it. It counts as on screen from its making, which reads first.
    void appeared();
    void disappeared() { m_hidden = true; }
    bool loaded() const { return m_loaded; }
    const OpsFinanceSnapshot& snapshot() const { return m_snapshot; }
    int refreshToken() const { return m_refreshToken; }

    // What the user typed, as typed; a change reads again.
    QString search() const { return m_search; }
    void setSearch(const QString& search);
    // The finance items the snapshot's search found (all of them for a blank search), at most the list's limit.
    const QList<WorkItemRecord>& filteredItems() const { return m_snapshot.items; }
    // How many finance items the snapshot's search found in all.
    QString filteredItemCount() const;
    // Every finance context and piece of evidence, also past the lists' limits.
    int contextCount() const;
    int evidenceCount() const;
    // Every finance item whose status is not exactly "done"; the search does not apply.
    int openWorkCount() const;
    // Every finance decision whose status is exactly "proposed".
    int pendingApprovalCount() const;
    // The pill of a decision's line: its risk and status, the empty one left out with its separator.
    static QString decisionPill(const WorkDecisionRecord& decision);

    // Records a proposed money decision asking the owner to approve any finance action first, on the most recently
    // updated finance context; without the decision table nothing is written. Reads again either way.
    void proposeFinanceApproval();

signals:
    void snapshotChanged();
    void searchChanged();
    void errorOccurred(const QString& message);
    // A proposal was stored: what an earlier one's failure said no longer holds.
    void errorCleared();

private:
    LocalDB& m_db;
    QString m_dbPath;
    WorkerRead m_read { this };
    // Inbox changes come in bursts (an engine ingesting a backlog): one read per event-loop turn serves them all.
    CoalescedCall m_inboxChanged { this, [this] { refresh(); } };
    OpsFinanceSnapshot m_snapshot;
    bool m_loaded = false;
    int m_refreshToken = 0;
    QString m_search;
    bool m_hidden = false;
};
