#include "hub/KnowledgeScreen.h"

#include "base/JoinedParts.h"
#include "db/LocalDB.h"
#include "db/WorkQueries.h"
#include "db/WorkerDbRead.h"

namespace {
constexpr int evidenceLimit = 200;
} // namespace

KnowledgeScreen::KnowledgeScreen(LocalDB& db, const QString& dbPath, EngineManager* engine, DraftDispatcher* dispatcher,
                                 QObject* parent)
    : JexListScreenController(db, dbPath, engine, dispatcher, parent)
{
    refresh();
}

void KnowledgeScreen::startRead(WorkerRead& slot, const QString& path, const QString& search)
{
    readOnWorker(
        slot, path,
        [search](LocalDB& db) {
            WorkQueries queries(db);
            Rows rows;
            // The search is part of the query: evidence past the first 200 rows is found as well.
            rows.evidence = queries.fetchWorkEvidence(module, std::nullopt, evidenceLimit, search);
            rows.evidenceTotal = queries.countWorkEvidence(module, std::nullopt);
            rows.found
                = search.isEmpty() ? rows.evidenceTotal : queries.countWorkEvidence(module, std::nullopt, search);
            rows.syncHealth = queries.fetchSyncHealthRows();
            return rows;
        },
        [this, search](Rows rows) {
            m_rows = std::move(rows);
            loadedRows(search);
        });
}

const QList<WorkEvidenceRecord>& KnowledgeScreen::filteredEvidence() const
{
    return m_rows.evidence;
}

JexListScreenController::Header KnowledgeScreen::header() const
{
    return { QStringLiteral("Knowledge"), QString::number(m_rows.found) + QStringLiteral(" evidence rows"),
             QStringLiteral("Search evidence"), QStringLiteral("Attach note"), QStringLiteral("plus") };
}

QList<JexFigure> KnowledgeScreen::figures() const
{
    int errors = 0;
    for (const SyncHealthRow& row : m_rows.syncHealth) {
        if (!row.lastError.isEmpty())
            ++errors;
    }
    return {
        { QStringLiteral("Evidence"), QString::number(m_rows.evidenceTotal), QStringLiteral("doc.viewfinder"),
          QStringLiteral("work_evidence") },
        { QStringLiteral("Sync rows"), QString::number(m_rows.syncHealth.size()), QStringLiteral("waveform.path.ecg"),
          QStringLiteral("sync_health") },
        { QStringLiteral("Sync errors"), QString::number(errors), QStringLiteral("exclamationmark.triangle"),
          QStringLiteral("last_error") },
    };
}

QList<JexRecordListData> KnowledgeScreen::lists() const
{
    JexRecordListData evidence;
    evidence.title = QStringLiteral("Evidence");
    evidence.emptyText = searched()
        ? QStringLiteral("No Jex evidence matches this search.")
        : QStringLiteral("No Jex evidence yet - appears when work_evidence rows are attached to module jex.");
    for (const WorkEvidenceRecord& row : filteredEvidence()) {
        JexListRow line;
        line.id = row.id;
        line.icon = QStringLiteral("doc.text");
        line.title = row.title;
        line.detail = !row.summary.isEmpty() ? row.summary : !row.uri.isEmpty() ? row.uri : row.source;
        line.status = row.kind.isEmpty() ? QStringLiteral("evidence") : row.kind;
        line.footer = joinedParts({ row.source, row.createdAt });
        evidence.rows << line;
    }

    JexRecordListData health;
    health.title = QStringLiteral("Sync Health");
    health.emptyText = QStringLiteral("No sync_health rows yet - appears after local sync jobs report status.");
    for (const SyncHealthRow& row : m_rows.syncHealth) {
        JexListRow line;
        line.id = row.source;
        line.icon = QStringLiteral("waveform.path.ecg");
        line.title = row.source;
        line.detail = row.lastError.isEmpty() ? row.countsJson : row.lastError;
        line.status = row.status;
        line.footer = QStringLiteral("cursor ") + QString::number(row.cursor);
        health.rows << line;
    }
    return { evidence, health };
}

void KnowledgeScreen::create()
{
    if (!db().tableExists(QStringLiteral("work_evidence"))) {
        finishCreate(QString());
        return;
    }
    NewWorkEvidence note;
    note.module = module;
    note.kind = QStringLiteral("note");
    note.title = QStringLiteral("Jex knowledge note");
    note.source = QStringLiteral("jex-hub");
    note.summary = QStringLiteral("Created from Jex Hub. Replace with specific source evidence when a Jex task learns "
                                  "something durable.");
    finishCreate(
        db().press(QStringLiteral("Saving the evidence"), [&] { return WorkQueries(db()).insertWorkEvidence(note); })
            .error());
}
