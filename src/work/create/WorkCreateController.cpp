#include "work/create/WorkCreateController.h"

#include "db/LocalDB.h"
#include "db/OpsQueries.h"
#include "db/WorkQueries.h"
#include "work/console/WorkKeywords.h"
#include "work/create/NewWorkContext.h"
#include "work/create/WorkCreateRules.h"

#include <QTextBoundaryFinder>

#include <utility>

namespace {
using namespace Qt::StringLiterals;

const QString source = u"pavonet-ui"_s;

std::optional<QString> idOf(const std::optional<WorkContextRow>& context)
{
    return context ? std::optional<QString>(context->id) : std::nullopt;
}

} // namespace

WorkCreateController::WorkCreateController(LocalDB& db, const QString& moduleKey, SelectionSource selection,
                                           QObject* parent)
    : QObject(parent)
    , m_db(db)
    , m_module(moduleKey.toLower())
    , m_selection(std::move(selection))
{
}

bool WorkCreateController::canSave() const
{
    return !m_busy && !m_form.title.trimmed().isEmpty();
}

template<class T> bool WorkCreateController::noteSideWrite(const Result<T>& written, const QString& table)
{
    if (written.ok())
        return true;
    if (m_db.tableExists(table))
        m_refusedSideWrites << written.error();
    return false;
}

void WorkCreateController::reportSideWrites()
{
    for (const QString& refused : std::exchange(m_refusedSideWrites, {}))
        emit sideWriteFailed(refused);
}

QString WorkCreateController::saveFailure(const QString& error, const QString& table, const QString& missingText) const
{
    return m_db.tableExists(table) ? error : missingText;
}

template<class T> void WorkCreateController::setField(QString WorkCreateForm::*field, const T& value)
{
    if (m_form.*field == value)
        return;
    m_form.*field = value;
    emit formChanged();
}

void WorkCreateController::setKind(const QString& kind)
{
    setField(&WorkCreateForm::kind, kind);
}
void WorkCreateController::setTitle(const QString& title)
{
    // A question is the ask's body and is kept whole; a title longer than a title field holds is cut, and says so.
    if (m_flow != WorkCreateFlow::Ask && title.size() > titleLimit) {
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, title);
        graphemes.setPosition(titleLimit);
        if (!graphemes.isAtBoundary())
            graphemes.toPreviousBoundary();
        setField(&WorkCreateForm::title, title.left(graphemes.position()));
        setError(u"The title keeps its first 32,767 characters; the rest was left out."_s);
        return;
    }
    setField(&WorkCreateForm::title, title);
}
void WorkCreateController::setSummary(const QString& summary)
{
    setField(&WorkCreateForm::summary, summary);
}
void WorkCreateController::setPriority(const QString& priority)
{
    setField(&WorkCreateForm::priority, priority);
}
void WorkCreateController::setOwner(const QString& owner)
{
    setField(&WorkCreateForm::owner, owner);
}
void WorkCreateController::setAskTarget(const QString& target)
{
    setField(&WorkCreateForm::askTarget, target);
}
void WorkCreateController::setAskUrgency(const QString& urgency)
{
    setField(&WorkCreateForm::askUrgency, urgency);
}

void WorkCreateController::beginCreate(WorkCreateFlow flow)
{
    ++m_opening;
    setError(std::nullopt);
    setBusy(false);
    WorkCreateForm form;
    form.kind = flow == WorkCreateFlow::Note ? u"note"_s : u"task"_s;
    if (form != m_form) {
        m_form = form;
        emit formChanged();
    }
    setFlow(flow);
}

void WorkCreateController::beginQuickAction(const QString& title, const QString& subtitle)
{
    ++m_opening;
    setError(std::nullopt);
    setBusy(false);
    const QString t = title.toLower();
    WorkCreateForm form = m_form;
    WorkCreateFlow flow;
    if (containsAnyKeyword(t, { u"ask", u"approval" })) {
        flow = WorkCreateFlow::Ask;
        form.title = title;
        form.summary = subtitle;
        form.askUrgency = containsAnyKeyword(t, { u"approval", u"invoice" }) ? u"high"_s : u"normal"_s;
        form.askTarget = u"Human/agent"_s;
    } else if (containsAnyKeyword(t, { u"runbook", u"log", u"doc" })) {
        flow = WorkCreateFlow::Note;
        form.kind = t.contains(u"runbook"_s) ? u"runbook"_s : u"note"_s;
        form.title = title + u" for "_s + m_selection().shown.title;
        form.summary = subtitle;
    } else {
        flow = WorkCreateFlow::Item;
        form.kind = WorkCreateRules::inferredKind(title);
        form.title = title + u" for "_s + m_selection().shown.title;
        form.summary = subtitle;
        form.priority = containsAnyKeyword(t, { u"invoice", u"bug", u"reply" }) ? u"high"_s : u"normal"_s;
        form.owner = u"Remy"_s;
    }
    if (form != m_form) {
        m_form = form;
        emit formChanged();
    }
    setFlow(flow);
}

void WorkCreateController::cancel()
{
    setFlow(std::nullopt);
}

void WorkCreateController::saveCreateDraft(WorkCreateFlow flow)
{
    if (m_busy)
        return;
    setError(std::nullopt);
    const QString title = m_form.title.trimmed();
    const QString summary = m_form.summary.trimmed();
    QString kind = m_form.kind.trimmed();
    std::optional<QString> failure;
    switch (flow) {
    case WorkCreateFlow::Context:
        failure = saveContext(title, summary, kind.isEmpty() ? u"workspace"_s : kind);
        break;
    case WorkCreateFlow::Item:
        failure = saveItem(title, summary, kind.isEmpty() ? u"task"_s : kind);
        break;
    case WorkCreateFlow::Note:
        failure = saveNote(title, summary, kind.isEmpty() ? u"note"_s : kind);
        break;
    case WorkCreateFlow::Ask:
        failure = saveAsk(title);
        break;
    }
    if (failure)
        setError(failure);
}

std::optional<QString> WorkCreateController::saveContext(const QString& title, const QString& summary,
                                                         const QString& kind)
{
    if (title.isEmpty())
        return u"Title is required."_s;
    const QString slug = WorkCreateRules::normalizedLocalSlug(title, m_db.nowMs() / 1000);
    // A context that was not stored is reported, not selected as if it were there.
    const Result<QString> id = NewWorkContext::save(
        m_db, WorkContextDraft { m_module, slug, kind, title, summary, m_form.owner, QString() }, u"context"_s);
    if (!id.ok())
        return saveFailure(id.error(), u"work_context"_s, u"Could not save work_context."_s);
    setFlow(std::nullopt);
    emit contextSaved(*id);
    return std::nullopt;
}

std::optional<QString> WorkCreateController::saveItem(const QString& title, const QString& summary, const QString& kind)
{
    if (title.isEmpty())
        return u"Title is required."_s;
    const std::optional<QString> contextId = idOf(m_selection().stored);
    WorkQueries work(m_db);
    const Result<QString> item = m_db.press(u"Creating the work item"_s, [&]() -> Result<QString> {
        const QString now = m_db.isoNow();
        const Result<QString> stored
            = work.insertWorkItem({ contextId, m_module, kind, title, u"open"_s, m_form.priority, m_form.owner,
                                    std::nullopt, source, summary, QString() });
        if (!stored.ok())
            return stored;
        noteSideWrite(work.insertWorkMessage(m_module, contextId, u"Pavonet"_s, u"system"_s, u"status"_s,
                                             u"Created work_item "_s + *stored + u": "_s + title + u"."_s),
                      u"work_message"_s);
        // A risky item waits for a decision; a proposal that cannot be stored leaves the item as it is.
        if (const std::optional<QString> risk = WorkCreateRules::riskForCreate(kind, title, summary)) {
            const WorkDecisionProposal decision {
                contextId,
                m_module,
                u"Review "_s + title,
                u"Hold any external send, money movement, billing, credential, deploy, or destructive action until "
                u"Remy approves."_s,
                u"Created from Pavonet Create. The work_item is local only; execution requires approval."_s,
                *risk,
            };
            if (noteSideWrite(work.insertWorkDecision(decision, now), u"work_decision"_s))
                work.touchWorkContext(contextId, now).logIfFailed("WorkCreateController.saveItem");
        }
        return stored;
    });
    if (!item.ok()) {
        m_refusedSideWrites.clear();
        return saveFailure(item.error(), u"work_item"_s, u"Could not save work_item."_s);
    }
    reportSideWrites();
    setFlow(std::nullopt);
    emit workSaved(WorkInspectorTab::Tasks);
    return std::nullopt;
}

std::optional<QString> WorkCreateController::saveNote(const QString& title, const QString& summary, const QString& kind)
{
    if (title.isEmpty())
        return u"Title is required."_s;
    const std::optional<QString> contextId = idOf(m_selection().stored);
    WorkQueries work(m_db);
    const Result<QString> note = m_db.press(u"Saving the evidence"_s, [&]() -> Result<QString> {
        const Result<QString> stored = work.insertWorkEvidence(
            { contextId, m_module, std::nullopt, std::nullopt, kind, title, source, QString(), summary });
        if (stored.ok())
            noteSideWrite(work.insertWorkMessage(m_module, contextId, u"Pavonet"_s, u"system"_s, u"status"_s,
                                                 u"Created work_evidence "_s + *stored + u": "_s + title + u"."_s),
                          u"work_message"_s);
        return stored;
    });
    if (!note.ok()) {
        m_refusedSideWrites.clear();
        return saveFailure(note.error(), u"work_evidence"_s, u"Could not save work_evidence note."_s);
    }
    reportSideWrites();
    setFlow(std::nullopt);
    emit workSaved(WorkInspectorTab::Evidence);
    return std::nullopt;
}

std::optional<QString> WorkCreateController::saveAsk(const QString& question)
{
    if (question.isEmpty())
        return u"Question is required."_s;
    const Selection selection = m_selection();
    const QString projectSlug = selection.stored ? selection.stored->slug : selection.shown.id;
    const std::optional<QString> contextId = idOf(selection.stored);
    const Result<OpsAskRow> ask = m_db.press(u"Saving the ask"_s, [&] {
        const Result<OpsAskRow> stored
            = OpsQueries(m_db).createOpsAsk(std::nullopt, std::nullopt, projectSlug, question, m_form.askUrgency);
        if (stored.ok())
            noteSideWrite(
                WorkQueries(m_db).insertWorkMessage(m_module, contextId, u"Pavonet"_s, u"system"_s, u"ask"_s,
                                                    u"Created ops_ask "_s + stored->id + u": "_s + stored->question),
                u"work_message"_s);
        return stored;
    });
    if (!ask.ok()) {
        m_refusedSideWrites.clear();
        return saveFailure(ask.error(), u"ask"_s, u"Could not save ops ask."_s);
    }
    reportSideWrites();
    emit rowsWritten();
    if (m_form.askTarget.toLower().contains(u"jex"_s)) {
        setBusy(true);
        m_answerOpening = m_opening;
        emit answerRequested(*ask);
    } else {
        setFlow(std::nullopt);
    }
    return std::nullopt;
}

void WorkCreateController::finishAnswer(const std::optional<QString>& error)
{
    if (m_answerOpening != m_opening) {
        if (error)
            logFailure("WorkCreateController.finishAnswer", *error);
        return;
    }
    setBusy(false);
    setError(error);
    if (!error)
        setFlow(std::nullopt);
}

void WorkCreateController::setFlow(const std::optional<WorkCreateFlow>& flow)
{
    if (flow == m_flow)
        return;
    m_flow = flow;
    emit flowChanged();
}

void WorkCreateController::setError(const std::optional<QString>& error)
{
    if (error == m_error)
        return;
    m_error = error;
    emit errorChanged();
}

void WorkCreateController::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged();
}
