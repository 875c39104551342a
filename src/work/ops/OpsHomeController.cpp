#include "work/ops/OpsHomeController.h"

#include "base/Graphemes.h"
#include "base/Scheduler.h"
#include "db/LocalDB.h"
#include "db/OpsQueries.h"
#include "db/PipelineQueries.h"
#include "db/WorkQueries.h"
#include "db/WorkerDbRead.h"
#include "engines/EngineManager.h"
#include "work/console/WorkConsoleController.h"
#include "work/console/WorkSeeds.h"
#include "work/create/NewWorkContext.h"
#include "work/create/WorkCreateController.h"
#include "work/ops/OpsRules.h"

#include <algorithm>

namespace {
using namespace Qt::StringLiterals;

const QString unassigned = u"unassigned"_s;
const QString opsModule = u"ops"_s;
} // namespace

OpsHomeController::OpsHomeController(LocalDB& db, const QString& dbPath, EngineManager* engine, Scheduler* scheduler,
                                     QObject* parent)
    : QObject(parent)
    , m_db(db)
    , m_dbPath(dbPath)
    // Agents and other connections write beside the screen: it reads again on the console's interval.
    , m_ticks(this, scheduler ? *scheduler : Scheduler::system(), WorkConsoleController::refreshIntervalMs,
              [this] { tick(); })
{
    if (engine)
        connect(engine, &EngineManager::inboxRevisionChanged, this, [this] { m_inboxChanged.request(); });
    refresh();
    m_ticks.start();
}

OpsHomeSnapshot OpsHomeController::read(LocalDB& db)
{
    OpsHomeSnapshot snapshot;
    WorkQueries work(db);
    // The lists hold the rows their counts count: rows of other statuses never take their places under the limits.
    snapshot.pendingDecisions = work.fetchWorkDecisionsOfStatus(opsModule, u"proposed"_s, decisionLimit);
    snapshot.openAsks = OpsQueries(db).fetchOpsAsks(std::nullopt, false, askLimit);
    snapshot.openItems = work.fetchWorkItemsExcept(opsModule, OpsRules::closedWorkStatuses(), itemLimit);
    snapshot.contexts = work.fetchWorkContexts(opsModule, contextLimit);
    snapshot.pipeline = PipelineQueries(db).fetchCRMPipelineStageSummaries();
    snapshot.needsDecisionTotal = work.countWorkDecisions(opsModule, u"proposed"_s) + OpsQueries(db).countOpenOpsAsks();
    snapshot.openItemTotal = work.countWorkItemsExcept(opsModule, OpsRules::closedWorkStatuses());
    return snapshot;
}

void OpsHomeController::refresh()
{
    startRead();
}

void OpsHomeController::tick()
{
    if (m_read.running())
        m_readAgain = true;
    else
        startRead();
}

void OpsHomeController::startRead()
{
    m_readAgain = false;
    readOnWorker(
        m_read, m_dbPath, [](LocalDB& db) { return read(db); },
        [this](OpsHomeSnapshot snapshot) { showSnapshot(std::move(snapshot)); });
}

void OpsHomeController::showSnapshot(OpsHomeSnapshot snapshot)
{
    // Rows are rebuilt only for a change: a periodic read of the same rows leaves the buttons under the pointer.
    const bool changed = !m_loaded || snapshot != m_snapshot;
    if (changed) {
        m_snapshot = std::move(snapshot);
        m_contextIndex.clear();
        for (int i = 0; i < m_snapshot.contexts.size(); ++i)
            m_contextIndex.insert(m_snapshot.contexts[i].id, i);
        m_loaded = true;
        emit snapshotChanged();
    }
    if (m_readAgain)
        startRead();
}

void OpsHomeController::wrote()
{
    ++m_refreshToken;
    refresh();
}

int OpsHomeController::needsDecisionCount() const
{
    return m_snapshot.needsDecisionTotal;
}

QString OpsHomeController::groupTitle(const QString& key) const
{
    if (key == unassigned)
        return u"No process"_s;
    const auto found = m_contextIndex.constFind(key);
    if (found == m_contextIndex.constEnd())
        return u"Unknown process"_s;
    return WorkSeeds::contextTitle(m_snapshot.contexts[*found]);
}

QList<OpsHomeController::WorkGroup> OpsHomeController::workGroups() const
{
    QList<WorkGroup> groups;
    QHash<QString, int> byKey;
    for (const WorkItemRecord& item : m_snapshot.openItems) {
        const QString key = item.contextId.isEmpty() ? unassigned : item.contextId;
        auto found = byKey.constFind(key);
        if (found == byKey.constEnd()) {
            found = byKey.insert(key, int(groups.size()));
            groups << WorkGroup { key, groupTitle(key), {} };
        }
        groups[*found].items << item;
    }
    // Equal titles are ordered by their ids, so the groups do not swap places between reads.
    std::sort(groups.begin(), groups.end(), [](const WorkGroup& a, const WorkGroup& b) {
        const bool aLast = a.key == unassigned;
        const bool bLast = b.key == unassigned;
        if (aLast != bLast)
            return bLast;
        if (a.title != b.title)
            return a.title < b.title;
        return a.key < b.key;
    });
    return groups;
}

int OpsHomeController::pipelineDeals() const
{
    int deals = 0;
    for (const CRMPipelineStageSummary& summary : m_snapshot.pipeline)
        deals += summary.dealCount;
    return deals;
}

qint64 OpsHomeController::pipelineValue() const
{
    qint64 value = 0;
    for (const CRMPipelineStageSummary& summary : m_snapshot.pipeline)
        value += summary.totalValue;
    return value;
}

void OpsHomeController::decide(const WorkDecisionRecord& decision, bool approve)
{
    const QString status = approve ? u"approved"_s : u"rejected"_s;
    const Result<WorkStatusChange> change = m_db.press(u"Deciding the decision"_s, [&] {
        return WorkQueries(m_db).updateWorkDecisionStatus(decision.id, decision.status, status, owner);
    });
    reportChange(change, u"the decision \u201C"_s + decision.title + u"\u201D"_s);
}

void OpsHomeController::advance(const WorkItemRecord& item)
{
    const Result<WorkStatusChange> change = m_db.press(u"Changing the work item"_s, [&] {
        return WorkQueries(m_db).updateWorkItemStatus(item.id, item.status, OpsRules::nextStatus(item.status));
    });
    reportChange(change, u"the work item \u201C"_s + WorkSeeds::itemTitle(item) + u"\u201D"_s);
}

void OpsHomeController::reportChange(const Result<WorkStatusChange>& change, const QString& what)
{
    if (change == WorkStatusChange::Changed)
        emit errorCleared();
    else if (!change.ok())
        emit errorOccurred(u"Nothing was changed: "_s + change.error());
    else if (*change == WorkStatusChange::Moved)
        emit errorOccurred(u"Nothing was changed: "_s + what
                           + u" had already changed since it was shown; the list now shows it as stored."_s);
    else if (*change == WorkStatusChange::Gone)
        emit errorOccurred(u"Nothing was changed: "_s + what + u" is no longer stored."_s);
    // Also after nothing changed: the row on screen is stale.
    wrote();
}

QString OpsHomeController::sheetTitle(OpsHomeCreateFlow flow)
{
    switch (flow) {
    case OpsHomeCreateFlow::Process:
        return u"New Process"_s;
    case OpsHomeCreateFlow::Item:
        return u"New Work Item"_s;
    case OpsHomeCreateFlow::Ask:
        break;
    }
    return u"New Ask"_s;
}

void OpsHomeController::beginCreate(OpsHomeCreateFlow flow)
{
    m_form = CreateForm {};
    m_form.kind = flow == OpsHomeCreateFlow::Process ? u"ops"_s
        : flow == OpsHomeCreateFlow::Item            ? u"task"_s
                                                     : u"ask"_s;
    m_form.priority = u"normal"_s;
    m_form.urgency = u"normal"_s;
    m_form.contextId = m_snapshot.contexts.isEmpty() ? QString() : m_snapshot.contexts.first().id;
    m_createFlow = flow;
    emit createChanged();
}

void OpsHomeController::cancelCreate()
{
    if (!m_createFlow)
        return;
    m_createFlow.reset();
    emit createChanged();
}

void OpsHomeController::setTitle(const QString& title)
{
    if (m_createFlow == OpsHomeCreateFlow::Ask || title.size() <= WorkCreateController::titleLimit) {
        m_form.title = title;
        return;
    }
    m_form.title = Graphemes::prefix(title, WorkCreateController::titleLimit);
    m_form.error = u"The title keeps its first 32,767 characters; the rest was left out."_s;
    emit createChanged();
}

bool OpsHomeController::saveCreate()
{
    if (!m_createFlow)
        return false;
    m_form.error.reset();
    const QString title = m_form.title.trimmed();
    const QString summary = m_form.summary.trimmed();
    QString kind = m_form.kind.trimmed();
    if (kind.isEmpty())
        kind = u"ops"_s;
    std::optional<QString> error;
    switch (*m_createFlow) {
    case OpsHomeCreateFlow::Process:
        error = saveProcess(title, summary, kind);
        break;
    case OpsHomeCreateFlow::Item:
        error = saveItem(title, summary, kind);
        break;
    case OpsHomeCreateFlow::Ask:
        error = saveAsk(title, summary);
        break;
    }
    if (error) {
        m_form.error = error;
        emit createChanged();
        return false;
    }
    m_createFlow.reset();
    emit createChanged();
    wrote();
    return true;
}

std::optional<QString> OpsHomeController::saveProcess(const QString& title, const QString& summary, const QString& kind)
{
    if (title.isEmpty())
        return u"Title is required."_s;
    const QString slug = OpsRules::normalizedSlug(title, m_db.nowMs() / 1000);
    // A refused save keeps the sheet open: the process was not stored.
    const Result<QString> id = NewWorkContext::save(
        m_db, WorkContextDraft { opsModule, slug, kind, title, summary, owner, QString() }, u"process"_s);
    if (!id.ok())
        return saveFailure(id.error(), u"work_context"_s, u"Could not save work_context."_s);
    return std::nullopt;
}

std::optional<QString> OpsHomeController::saveItem(const QString& title, const QString& summary, const QString& kind)
{
    if (title.isEmpty())
        return u"Title is required."_s;
    NewWorkItem item;
    if (!m_form.contextId.isEmpty())
        item.contextId = m_form.contextId;
    item.module = opsModule;
    item.kind = kind;
    item.title = title;
    item.status = u"open"_s;
    item.priority = m_form.priority;
    item.owner = owner;
    item.source = u"ops-home"_s;
    item.summary = summary;
    item.dueAt = u""_s;
    // Judged by the insert itself: a read-back among the first rows of a busy list could miss a stored item.
    const Result<QString> stored
        = m_db.press(u"Creating the work item"_s, [&] { return WorkQueries(m_db).insertWorkItem(item); });
    if (!stored.ok())
        return saveFailure(stored.error(), u"work_item"_s, u"Could not save work_item."_s);
    return std::nullopt;
}

std::optional<QString> OpsHomeController::saveAsk(const QString& title, const QString& summary)
{
    const QString question = title.isEmpty() ? summary : title;
    if (question.isEmpty())
        return u"Question is required."_s;
    QString projectSlug;
    if (const auto found = m_contextIndex.constFind(m_form.contextId);
        !m_form.contextId.isEmpty() && found != m_contextIndex.constEnd())
        projectSlug = m_snapshot.contexts[*found].slug;
    const Result<OpsAskRow> ask = m_db.press(u"Saving the ask"_s, [&] {
        return OpsQueries(m_db).createOpsAsk(std::nullopt, std::nullopt, projectSlug, question, m_form.urgency);
    });
    if (!ask.ok())
        return saveFailure(ask.error(), u"ask"_s, u"Could not save ask."_s);
    return std::nullopt;
}

QString OpsHomeController::saveFailure(const QString& error, const QString& table, const QString& missingText) const
{
    // The screen's own words for a missing table; the reason for a write the database refused.
    return m_db.tableExists(table) ? error : missingText;
}

void OpsHomeController::beginAnswer(const OpsAskRow& ask)
{
    m_answerText = ask.answer;
    m_answeringAsk = ask;
    emit answerChanged();
}

void OpsHomeController::cancelAnswer()
{
    if (!m_answeringAsk)
        return;
    m_answeringAsk.reset();
    emit answerChanged();
}

bool OpsHomeController::saveAnswer()
{
    if (!m_answeringAsk)
        return false;
    if (m_answerText.trimmed().isEmpty())
        return false;
    const Result<OpsAskRow> answered = m_db.press(
        u"Saving the answer"_s, [&] { return OpsQueries(m_db).answerOpsAsk(m_answeringAsk->id, m_answerText, owner); });
    if (!answered.ok()) {
        // The sheet keeps the typed answer; the page says why and reads again (the ask may be gone).
        emit errorOccurred(answered.error());
        wrote();
        return false;
    }
    m_answeringAsk.reset();
    m_answerText.clear();
    emit answerChanged();
    emit errorCleared();
    wrote();
    return true;
}
