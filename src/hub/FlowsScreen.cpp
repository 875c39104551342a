#include "hub/FlowsScreen.h"

#include "base/JoinedParts.h"
#include "db/LocalDB.h"
#include "db/WorkQueries.h"
#include "db/WorkerDbRead.h"

#include <tuple>

namespace {
constexpr int itemLimit = 200;
} // namespace

const QStringList& FlowsScreen::keywords()
{
    static const QStringList words
        = { QStringLiteral("flow"),     QStringLiteral("automation"), QStringLiteral("automate"),
            QStringLiteral("workflow"), QStringLiteral("trigger"),    QStringLiteral("sync"),
            QStringLiteral("ingest") };
    return words;
}

FlowsScreen::FlowsScreen(LocalDB& db, const QString& dbPath, EngineManager* engine, DraftDispatcher* dispatcher,
                         QObject* parent)
    : JexListScreenController(db, dbPath, engine, dispatcher, parent)
{
    refresh();
}

void FlowsScreen::startRead(WorkerRead& slot, const QString& path, const QString& search)
{
    readOnWorker(
        slot, path,
        [search](LocalDB& db) {
            WorkQueries queries(db);
            Rows rows;
            // The keywords and the search are part of the query: a limit applied first would fill the list with
            // other work, and leave a match past it unfound.
            rows.flowItems = queries.fetchWorkItemsWithWords(module, keywords(), itemLimit,
                                                             WorkQueries::ItemOwner::NotSearched, search);
            std::tie(rows.flowTotal, rows.openTotal)
                = queries.countWorkItemsWithWords(module, keywords(), WorkQueries::ItemOwner::NotSearched);
            rows.found = search.isEmpty()
                ? rows.flowTotal
                : queries.countWorkItemsWithWords(module, keywords(), WorkQueries::ItemOwner::NotSearched, search)
                      .first;
            rows.contexts = queries.countWorkContexts(module);
            return rows;
        },
        [this, search](Rows rows) {
            m_rows = std::move(rows);
            loadedRows(search);
        });
}

const QList<WorkItemRecord>& FlowsScreen::filteredItems() const
{
    return m_rows.flowItems;
}

JexListScreenController::Header FlowsScreen::header() const
{
    return { QStringLiteral("Flows"), QString::number(m_rows.found) + QStringLiteral(" local work items"),
             QStringLiteral("Search flows"), QStringLiteral("Create review"), QStringLiteral("plus") };
}

QList<JexFigure> FlowsScreen::figures() const
{
    // The figures count every flow item, whatever the list's limit and the search.
    return {
        { QStringLiteral("Contexts"), QString::number(m_rows.contexts), QStringLiteral("square.stack.3d.up"),
          QStringLiteral("work_context") },
        { QStringLiteral("Flow items"), QString::number(m_rows.flowTotal), QStringLiteral("arrow.triangle.branch"),
          QStringLiteral("work_item") },
        { QStringLiteral("Open"), QString::number(m_rows.openTotal), QStringLiteral("checklist"),
          QStringLiteral("not done") },
    };
}

QList<JexRecordListData> FlowsScreen::lists() const
{
    JexRecordListData list;
    list.title = QStringLiteral("Flow Work");
    list.emptyText = searched()
        ? QStringLiteral("No Jex flow work items match this search.")
        : QStringLiteral("No Jex flow work items yet - appears when local work_item rows mention flow, automation, "
                         "workflow, trigger, sync, or ingest.");
    for (const WorkItemRecord& item : filteredItems()) {
        JexListRow row;
        row.id = item.id;
        row.icon = QStringLiteral("arrow.triangle.branch");
        row.title = item.title;
        row.detail = item.summary.isEmpty() ? item.kind : item.summary;
        row.status = item.status.isEmpty() ? QStringLiteral("open") : item.status;
        row.footer = joinedParts({ item.kind, item.priority, item.owner });
        list.rows << row;
    }
    return { list };
}

void FlowsScreen::create()
{
    // Without the table nothing is written and nothing is wrong: the list simply stays empty.
    if (!db().tableExists(QStringLiteral("work_item"))) {
        finishCreate(QString());
        return;
    }
    const Result<QString> id = db().press(QStringLiteral("Creating the work item"), [this] {
        WorkQueries queries(db());
        NewWorkItem item;
        item.contextId = queries.latestWorkContextId(module);
        item.module = module;
        item.kind = QStringLiteral("flow-review");
        item.title = QStringLiteral("Review Jex automation flow");
        item.status = QStringLiteral("open");
        item.priority = QStringLiteral("normal");
        item.owner = QStringLiteral("Remy");
        item.source = QStringLiteral("jex-hub");
        item.summary = QStringLiteral("Created from Jex Hub. Define the trigger, local data source, approval gate, "
                                      "and evidence needed before wiring automation.");
        return queries.insertWorkItem(item);
    });
    finishCreate(id.error());
}
