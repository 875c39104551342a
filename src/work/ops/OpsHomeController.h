#pragma once

#include "base/CoalescedCall.h"
#include "base/Result.h"
#include "base/ScreenTicks.h"
#include "base/WorkerRead.h"
#include "db/OpsRows.h"
#include "db/PipelineRows.h"
#include "db/WorkRows.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class EngineManager;
class LocalDB;
class Scheduler;

// What the Ops home shows, read in one go on a worker.
struct OpsHomeSnapshot
{
    // Ops decisions whose status is exactly "proposed", riskiest first.
    QList<WorkDecisionRecord> pendingDecisions;
    // Open asks of every project, most urgent first.
    QList<OpsAskRow> openAsks;
    // Ops work items whose status is not closed, by priority, newest first.
    QList<WorkItemRecord> openItems;
    // Ops contexts (the processes), most recently updated first.
    QList<WorkContextRow> contexts;
    QList<CRMPipelineStageSummary> pipeline;
    // The totals behind the lists, which stop at their limits: proposed decisions and open asks, open work items.
    int needsDecisionTotal = 0;
    int openItemTotal = 0;

    bool operator==(const OpsHomeSnapshot&) const = default;
};

// The three ways to start a create sheet of the Ops home.
enum class OpsHomeCreateFlow { Process, Item, Ask };

// The Ops home screen's state: the snapshot of decisions, asks, open work, processes and pipeline (read on a worker
// when the screen opens, each time it comes back on screen, on the work console's interval while it is on screen and
// after each of its writes, also one that changed nothing), the decision, advance, create and answer actions, and the
// fields of the create and answer sheets. A status change applies only to the status the row showed; a row moved or
// removed elsewhere is reported through errorOccurred and read again. GUI thread only.
class OpsHomeController final : public QObject
{
    Q_OBJECT

public:
    static constexpr int decisionLimit = 200;
    static constexpr int askLimit = 200;
    static constexpr int itemLimit = 300;
    static constexpr int contextLimit = 200;
    static constexpr int rowsShown = 8;
    static inline const QString owner = QStringLiteral("Remy");

    // Open work of one process; `key` is the context id, or "unassigned" for the items without one.
    struct WorkGroup
    {
        QString key;
        QString title;
        QList<WorkItemRecord> items;
    };

    // The create sheet's fields; `error` is the line under them.
    struct CreateForm
    {
        QString title;
        QString summary;
        QString kind;
        QString priority;
        QString contextId;
        QString urgency;
        std::optional<QString> error;
    };

    // `dbPath` is the file of `db`; reads run on workers over connections of their own.
    // `engine`, when given, makes every change of the inbox read again, as agents write beside it; `scheduler` times
    // the periodic reads.
    OpsHomeController(LocalDB& db, const QString& dbPath, EngineManager* engine = nullptr,
                      Scheduler* scheduler = nullptr, QObject* parent = nullptr);

    // Reads the snapshot again.
    void refresh();
    // True from a refresh until its snapshot has arrived.
    bool reading() const { return m_read.running() || m_readAgain; }
    static OpsHomeSnapshot read(LocalDB& db);
    bool loaded() const { return m_loaded; }
    const OpsHomeSnapshot& snapshot() const { return m_snapshot; }
    // Raised by one after every write, whether it changed a row or not; each raise reads the snapshot again.
    int refreshToken() const { return m_refreshToken; }
    // The screen came on screen or went off it (see ScreenTicks).
    void appeared() { m_ticks.appeared(); }
    void disappeared() { m_ticks.disappeared(); }

    // Needs Decision: the decisions and asks, counted in full.
    int needsDecisionCount() const;
    // Active Work grouped by process: titled groups by title (then id), "No process" last.
    QList<WorkGroup> workGroups() const;
    // The heading of a group: "No process", the context's title, or "Unknown process".
    QString groupTitle(const QString& key) const;
    int pipelineDeals() const;
    qint64 pipelineValue() const;

    // Approve or reject a proposed decision as the row showed it; a failed write, or a decision decided or removed
    // elsewhere meanwhile, is reported through errorOccurred.
    void decide(const WorkDecisionRecord& decision, bool approve);
    // Moves the item one step along the status ladder from the status the row showed; reported like decide.
    void advance(const WorkItemRecord& item);

    std::optional<OpsHomeCreateFlow> createFlow() const { return m_createFlow; }
    CreateForm& form() { return m_form; }
    const CreateForm& form() const { return m_form; }
    // Resets the fields to the flow's defaults (the most recently updated process chosen) and opens its sheet.
    void beginCreate(OpsHomeCreateFlow flow);
    void cancelCreate();
    // The typed title or question. A question is the ask's body and is kept whole; a longer title than a title
    // field holds (WorkCreateController::titleLimit) keeps its start, and the error line says so.
    void setTitle(const QString& title);
    // Checks and writes the open flow's row; true when it was stored and the sheet closed, else the error is set.
    bool saveCreate();
    static QString sheetTitle(OpsHomeCreateFlow flow);

    const std::optional<OpsAskRow>& answeringAsk() const { return m_answeringAsk; }
    QString answerText() const { return m_answerText; }
    void setAnswerText(const QString& text) { m_answerText = text; }
    // Opens the answer sheet with the ask's stored answer.
    void beginAnswer(const OpsAskRow& ask);
    void cancelAnswer();
    // Stores the answer; false (sheet left open as it was) for a blank answer, or when the database refused it or the
    // ask is gone, which errorOccurred tells.
    bool saveAnswer();

signals:
    void snapshotChanged();
    void createChanged();
    void answerChanged();
    void errorOccurred(const QString& message);
    // A decision, an advance or an answer was stored: what an earlier one's failure said no longer holds.
    void errorCleared();

private:
    void wrote();
    void tick();
    void startRead();
    void showSnapshot(OpsHomeSnapshot snapshot);
    // Tells the user why a status change did nothing.
    void reportChange(const Result<WorkStatusChange>& change, const QString& what);
    std::optional<QString> saveProcess(const QString& title, const QString& summary, const QString& kind);
    std::optional<QString> saveItem(const QString& title, const QString& summary, const QString& kind);
    std::optional<QString> saveAsk(const QString& title, const QString& summary);
    // The sheet's text for a refused save: `missingText` when the table is missing, else the reason.
    QString saveFailure(const QString& error, const QString& table, const QString& missingText) const;

    LocalDB& m_db;
    QString m_dbPath;
    ScreenTicks m_ticks;
    // A tick came while a read was running: one more read follows it, so a slow read is never overtaken for good.
    bool m_readAgain = false;
    WorkerRead m_read { this };
    // Inbox changes come in bursts (an engine ingesting a backlog): one read per event-loop turn serves them all.
    CoalescedCall m_inboxChanged { this, [this] { refresh(); } };
    OpsHomeSnapshot m_snapshot;
    QHash<QString, int> m_contextIndex;
    bool m_loaded = false;
    int m_refreshToken = 0;
    std::optional<OpsHomeCreateFlow> m_createFlow;
    CreateForm m_form;
    std::optional<OpsAskRow> m_answeringAsk;
    QString m_answerText;
};
