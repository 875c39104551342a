#include "inbox/thread/ThreadAssistantController.h"

#include "AI/AISchemaValidator.h"
#include "AI/JexAI.h"
#include "AI/JexDraftService.h"
#include "AI/TranslationService.h"
#include "base/AppNotifications.h"
#include "db/CRMQueries.h"
#include "db/ContactQueries.h"
#include "db/DraftQueries.h"
#include "db/KeptWrites.h"
#include "db/LocalDB.h"
#include "engines/EngineManager.h"
#include "inbox/thread/ThreadPaneController.h"

namespace {

bool hasText(const QList<UnifiedMsgRow>& rows)
{
    return std::any_of(rows.begin(), rows.end(),
                       [](const UnifiedMsgRow& row) { return !row.body.trimmed().isEmpty(); });
}

QString fallbackWarning(const QString& translationError)
{
    return QStringLiteral("On-device translation was unavailable or failed mid-flight; JexAI fallback translated this "
                          "draft. On-device translation error: ")
        + translationError;
}

} // namespace

ThreadAssistantController::ThreadAssistantController(ThreadPaneController& pane, const JexAI& ai,
                                                     JexDraftService& drafts, TranslationService& translation,
                                                     QObject* parent)
    : QObject(parent)
    , m_pane(pane)
    , m_ai(ai)
    , m_drafts(drafts)
    , m_translation(translation)
    , m_onDraftGenerated([this](const JexDraftResult& result) { recordDraft(result); })
{
    connect(&m_pane, &ThreadPaneController::contactReset, this, &ThreadAssistantController::resetForContact);
    // The pills' enabled states follow the thread and the composer.
    connect(&m_pane, &ThreadPaneController::itemsChanged, this, &ThreadAssistantController::availabilityChanged);
    connect(&m_pane, &ThreadPaneController::composerChanged, this, &ThreadAssistantController::availabilityChanged);
}

ThreadAssistantController::~ThreadAssistantController()
{
    m_summaryCall.cancel();
    m_draftCall.cancel();
}

QString ThreadAssistantController::summaryLoadingText() const
{
    return QStringLiteral("Summarizing with ") + m_ai.answeringName();
}

QString ThreadAssistantController::citationLine(const LocalAIThreadSummary& summary)
{
    QStringList labels;
    for (const LocalAIMessageCitation& c : summary.citations)
        labels << QLatin1Char('[') + c.label + QLatin1Char(']');
    return QStringLiteral("Used %1 local messages: ").arg(summary.citations.size()) + labels.join(QLatin1Char(' '));
}

bool ThreadAssistantController::canSummarize() const
{
    return m_summary.phase != SummaryPhase::Loading;
}

bool ThreadAssistantController::canDraft() const
{
    // Asked at every keystroke of the composer: the loaded rows are the thread's messages, without building a list.
    return m_draft.phase != DraftPhase::Loading && !m_pane.rows().isEmpty();
}

bool ThreadAssistantController::canRewrite() const
{
    return m_draft.phase != DraftPhase::Loading && !m_pane.composer().trimmed().isEmpty();
}

void ThreadAssistantController::setSummary(SummaryState state)
{
    m_summary = std::move(state);
    emit summaryStateChanged();
}

void ThreadAssistantController::setDraft(DraftState state)
{
    m_draft = std::move(state);
    emit draftStateChanged();
}

// ---- Summary ----

void ThreadAssistantController::summarizeThread()
{
    const QList<UnifiedMsgRow> messages = m_pane.threadMessages();
    if (!hasText(messages)) {
        setSummary({ SummaryPhase::Empty, {}, {} });
        return;
    }
    if (!m_ai.availableName()) {
        setSummary({ SummaryPhase::MissingModel, {}, {} });
        return;
    }
    m_summaryCall.cancel();
    const quint64 run = ++m_summaryRun;
    setSummary({ SummaryPhase::Loading, {}, {} });
    m_summaryCall = JexAISummaryService::summarizeThread(
        m_ai, m_pane.contact().name, messages, this, [this, run](Result<LocalAIThreadSummary> summary) {
            if (run != m_summaryRun)
                return;
            m_summaryCall = AssistantCall();
            if (summary.ok())
                setSummary({ SummaryPhase::Ready, summary.value(), {} });
            else if (summary.error() == JexAISummaryService::emptyThreadText())
                setSummary({ SummaryPhase::Empty, {}, {} });
            else
                setSummary({ SummaryPhase::Error, {}, summary.error() });
        });
}

void ThreadAssistantController::cancelSummary()
{
    m_summaryCall.cancel();
    ++m_summaryRun;
    setSummary({});
}

void ThreadAssistantController::dismissSummary()
{
    setSummary({});
}

// ---- Drafts ----

JexDraftCRMContext ThreadAssistantController::crmContext() const
{
    const ContactRow& contact = m_pane.contact();
    const QList<NoteRow> notes = CRMQueries(m_pane.db()).fetchNotes(contact.id);
    return { contact.id, contact.name, contact.platforms, m_pane.identities(), notes };
}

void ThreadAssistantController::draftReply()
{
    const QList<UnifiedMsgRow> messages = m_pane.threadMessages();
    if (!hasText(messages))
        return failDraft(JexDraftService::emptyThreadText());
    const JexDraftCRMContext context = crmContext();
    runDraft(QStringLiteral("Drafting reply"), [this, context, messages](QObject* receiver, auto done) {
        return m_drafts.draftReply(context, messages, defaultDraftStyle, receiver, std::move(done));
    });
}

void ThreadAssistantController::runDraft(const QString& label, Operation operation)
{
    if (!m_ai.availableName())
        return missingDraftModel();
    startDraft(label + QStringLiteral(" with ") + m_ai.answeringName(), std::move(operation));
}

void ThreadAssistantController::startDraft(const QString& loadingLabel, Operation operation)
{
    m_draftCall.cancel();
    const quint64 run = ++m_draftRun;
    DraftState loading;
    loading.phase = DraftPhase::Loading;
    loading.label = loadingLabel;
    setDraft(loading);
    m_draftCall = operation(this, [this, run](Result<JexDraftResult> result) {
        if (run != m_draftRun)
            return;
        m_draftCall = AssistantCall();
        if (result.ok())
            showDraft(result.value());
        else
            failDraft(result.error());
    });
}

void ThreadAssistantController::failDraft(const QString& error)
{
    DraftState state;
    state.phase = DraftPhase::Error;
    state.error = error;
    setDraft(state);
}

void ThreadAssistantController::missingDraftModel()
{
    DraftState state;
    state.phase = DraftPhase::MissingModel;
    state.missingModel = { QStringLiteral("JexAI") };
    setDraft(state);
}

void ThreadAssistantController::showDraft(const JexDraftResult& result)
{
    if (m_onDraftGenerated)
        m_onDraftGenerated(result);
    DraftState state;
    state.phase = DraftPhase::Ready;
    state.result = result;
    setDraft(state);
}

void ThreadAssistantController::rewriteComposer(JexDraftRewriteAction action,
                                                const std::optional<QString>& targetLanguage)
{
    const QString text = m_pane.composer().trimmed();
    if (text.isEmpty())
        return failDraft(JexDraftService::emptyInputText());
    if (action == JexDraftRewriteAction::Translate) {
        translateComposer(text, targetLanguage.value_or(QStringLiteral("English")));
        return;
    }
    const JexDraftCRMContext context = crmContext();
    const QList<UnifiedMsgRow> messages = m_pane.threadMessages();
    runDraft(JexDraftService::operationLabel(action),
             [this, text, action, targetLanguage, context, messages](QObject* receiver, auto done) {
                 return m_drafts.rewriteText(text, action, targetLanguage, context, messages, defaultDraftStyle,
                                             receiver, std::move(done));
             });
}

void ThreadAssistantController::translateComposer(const QString& text, const QString& targetLanguage)
{
    m_draftCall.cancel();
    const quint64 run = ++m_draftRun;
    DraftState loading;
    loading.phase = DraftPhase::Loading;
    loading.label = QStringLiteral("Preparing translation for ") + targetLanguage + QStringLiteral("...");
    setDraft(loading);
    const JexDraftCRMContext context = crmContext();
    const QList<UnifiedMsgRow> messages = m_pane.threadMessages();
    m_draftCall = m_translation.translate(
        text, targetLanguage, this,
        [this, run](const QString& status) {
            // Only the current run's progress may show; a cancelled one must not bring its spinner back.
            if (run != m_draftRun || m_draft.phase != DraftPhase::Loading)
                return;
            DraftState state;
            state.phase = DraftPhase::Loading;
            state.label = status;
            setDraft(state);
        },
        [this, run, text, targetLanguage, context, messages](Result<TranslationService::Output> output) {
            if (run != m_draftRun)
                return;
            if (!output.ok()) {
                translationFallback(text, targetLanguage, context, messages, output.error());
                return;
            }
            const JexDraftPrompt prompt = JexDraftService::makeRewritePrompt(
                text, JexDraftRewriteAction::Translate, output->targetLanguage, context, messages, defaultDraftStyle);
            const QString translated = output->text.trimmed();
            if (translated.isEmpty()) {
                translationFallback(text, targetLanguage, context, messages, AISchemaValidator::emptyDraftText());
                return;
            }
            for (const QString& fact : AISchemaValidator::quotedFacts(text)) {
                if (!fact.isEmpty() && !translated.contains(fact)) {
                    translationFallback(text, targetLanguage, context, messages,
                                        AISchemaValidator::quotedFactChangedText(fact));
                    return;
                }
            }
            m_draftCall = AssistantCall();
            const AIDraftResponseMetadata metadata { QStringLiteral("rewrite_text"),
                                                     defaultDraftStyle,
                                                     output->targetLanguage,
                                                     0.9,
                                                     {},
                                                     {},
                                                     output->warnings,
                                                     false };
            showDraft(JexDraftResult { QUuid::createUuid(),
                                       QStringLiteral("rewrite_text"),
                                       QStringLiteral("Translate"),
                                       translated,
                                       { output->modelName },
                                       metadata,
                                       prompt.citations,
                                       prompt.promptFingerprint,
                                       QDateTime::currentDateTime() });
        });
}

void ThreadAssistantController::translationFallback(const QString& text, const QString& targetLanguage,
                                                    const JexDraftCRMContext& context,
                                                    const QList<UnifiedMsgRow>& messages,
                                                    const QString& translationError)
{
    if (!m_ai.availableName()) {
        m_draftCall = AssistantCall();
        return missingDraftModel();
    }
    startDraft(QStringLiteral("Falling back to JexAI translate..."),
               [this, text, targetLanguage, context, messages, translationError](QObject* receiver, auto done) {
                   return m_drafts.rewriteText(
                       text, JexDraftRewriteAction::Translate, targetLanguage, context, messages, defaultDraftStyle,
                       receiver, [done = std::move(done), translationError](Result<JexDraftResult> result) {
                           // The draft says that the on-device translation failed, and why.
                           if (result.ok())
                               done(result.value().addingWarnings({ fallbackWarning(translationError) }));
                           else
                               done(std::move(result));
                       });
               });
}

void ThreadAssistantController::cancelDraft()
{
    m_draftCall.cancel();
    ++m_draftRun;
    setDraft({});
}

void ThreadAssistantController::dismissDraft()
{
    setDraft({});
}

void ThreadAssistantController::applyDraft(bool replace)
{
    if (!m_draft.result)
        return;
    const QString current = m_pane.composer();
    m_undoText = current;
    if (!replace && !current.trimmed().isEmpty())
        m_pane.setComposer(current + QStringLiteral("\n\n") + m_draft.result->draft);
    else
        m_pane.setComposer(m_draft.result->draft);
    emit draftStateChanged();
    emit composerFocusRequested();
}

void ThreadAssistantController::undoDraft()
{
    if (!m_undoText)
        return;
    m_pane.setComposer(*std::exchange(m_undoText, std::nullopt));
    emit draftStateChanged();
    emit composerFocusRequested();
}

void ThreadAssistantController::openSettings()
{
    // The assistant's own section, where its back-ends are shown.
    AppNotifications::post(NotificationName::openSettings, QStringLiteral("ai"));
}

void ThreadAssistantController::paneHidden()
{
    if (m_summary.phase == SummaryPhase::Loading)
        cancelSummary();
    if (m_draft.phase == DraftPhase::Loading)
        cancelDraft();
}

void ThreadAssistantController::setOnDraftGenerated(std::function<void(const JexDraftResult&)> callback)
{
    m_onDraftGenerated = std::move(callback);
}

void ThreadAssistantController::resetForContact()
{
    m_summaryCall.cancel();
    ++m_summaryRun;
    m_draftCall.cancel();
    ++m_draftRun;
    m_undoText.reset();
    setSummary({});
    setDraft({});
}

void ThreadAssistantController::recordDraft(const JexDraftResult& result)
{
    if (!m_pane.hasContact())
        return;
    LocalDB* db = &m_pane.db();
    const QString contactId = m_pane.contact().id;
    QStringList citationIds;
    for (const LocalAIMessageCitation& c : result.citations)
        citationIds << c.id;
    const DraftProvenance provenance { result.id,
                                       result.intent,
                                       result.model.displayName,
                                       result.promptFingerprint,
                                       citationIds,
                                       result.responseMetadata.warnings };
    // Kept while another program writes: the draft shows at once, where it came from is stored once the lock is free.
    db->kept().write(
        QStringLiteral("Recording where the draft came from"),
        [contactId, provenance](LocalDB& connection) {
            return DraftQueries(connection)
                .storeDraftMetadata(contactId, ContactQueries(connection).latestConversationId(contactId), provenance);
        },
        this,
        [engine = &m_pane.engine()](Result<void> stored) {
            stored.logIfFailed("ThreadAssistantController.recordDraft");
            engine->bumpInboxRevision();
        });
}
