#include "hub/FlowsScreen.h"

#include "base/JoinedParts.h"
#include "db/LocalDB.h"
#include "db/WorkQueries.h"
#include "db/WorkerDbRead.h"

#include <algorithm>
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

void FlowsScreen::startRead(WorkerRead& slot, const QString& path)
{
    readOnWorker(
        slot, path,
        [](LocalDB& db) {
            WorkQueries queries(db);
            Rows rows;
            // The keywords are part of the query: a limit applied first would fill the list with other work.
            rows.flowItems
                = queries.fetchWorkItemsWithWords(module, keywords(), itemLimit, WorkQueries::ItemOwner::NotSearched);
            for (const WorkItemRecord& item : std::as_const(rows.flowItems))
                rows.haystacks << searchText(
                    { item.title, item.kind, item.status, item.priority, item.owner, item.summary });
            std::tie(rows.flowTotal, rows.openTotal)
                = queries.countWorkItemsWithWords(module, keywords(), WorkQueries::ItemOwner::NotSearched);
            rows.contexts = queries.countWorkContexts(module);
            return rows;
        },
        [this](Rows rows) {
            m_rows = std::move(rows);
            loadedRows();
        });
}

QList<WorkItemRecord> FlowsScreen::filteredItems() const
{
    const QString needle = query();
    if (needle.isEmpty())
        return m_rows.flowItems;
    QList<WorkItemRecord> found;
    for (qsizetype i = 0; i < m_rows.flowItems.size(); ++i) {
        if (m_rows.haystacks.at(i).contains(needle))
            found << m_rows.flowItems.at(i);
    }
    return found;
}

JexListScreenController::Header FlowsScreen::header() const
{
    const QString count
        = searchedCount(filteredItems().size(), std::max<qsizetype>(m_rows.flowTotal, m_rows.flowItems.size()),
                        m_rows.flowItems.size() >= itemLimit);
    return { QStringLiteral("Flows"), count + QStringLiteral(" local work items"), QStringLiteral("Search flows"),
             QStringLiteral("Create review"), QStringLiteral("plus") };
}

QList<JexFigure> FlowsScreen::figures() const
{
    // The figures count every row: the list stops at its limit, and 200 newer done items would leave "Open" at 0.
    const auto open = std::count_if(m_rows.flowItems.cbegin(), m_rows.flowItems.cend(),
                                    [](const WorkItemRecord& item) { return item.status != QStringLiteral("done"); });
    return {
        { QStringLiteral("Contexts"), QString::number(m_rows.contexts), QStringLiteral("square.stack.3d.up"),
          QStringLiteral("work_context") },
        { QStringLiteral("Flow items"), QString::number(std::max<qsizetype>(m_rows.flowTotal, m_rows.flowItems.size())),
          QStringLiteral("arrow.triangle.branch"), QStringLiteral("work_item") },
        { QStringLiteral("Open"), QString::number(std::max<qsizetype>(m_rows.openTotal, open)),
          QStringLiteral("checklist"), QStringLiteral("not done") },
    };
}

QList<JexRecordListData> FlowsScreen::lists() const
{
    JexRecordListData list;
    list.title = QStringLiteral("Flow Work");
    list.emptyText = searching()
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
