#pragma once

#include "AI/AssistantCall.h"
#include "AI/JexAISummaryService.h"
#include "AI/JexDraftRecords.h"
#include "base/Result.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class ThreadPaneController;
class JexAI;
class JexDraftService;
class TranslationService;

// The thread pane's assistant strips: the cited summary of the open conversation and the draft panel that reply
// drafts, composer rewrites and translations share. One run of each kind is current at a time; starting another,
// Cancel and a change of contact cancel it (its child process is killed), and a cancelled or superseded run's late
// result or status never changes what is shown. Assistant output only ever reaches the composer through Accept or
// Replace: nothing here sends. GUI thread only.
class ThreadAssistantController final : public QObject
{
    Q_OBJECT

public:
    enum class SummaryPhase { Idle, Loading, Empty, MissingModel, Ready, Error };
    enum class DraftPhase { Idle, Loading, MissingModel, Error, Ready };

    struct SummaryState
    {
        SummaryPhase phase = SummaryPhase::Idle;
        std::optional<LocalAIThreadSummary> summary;
        QString error;
    };
    struct DraftState
    {
        DraftPhase phase = DraftPhase::Idle;
        QString label; // Loading
        LocalAIModelSpec missingModel; // MissingModel
        QString error; // Error
        std::optional<JexDraftResult> result; // Ready
    };
    using Operation = std::function<AssistantCall(QObject* receiver, std::function<void(Result<JexDraftResult>)>)>;

    static inline const QString defaultDraftStyle = QStringLiteral("Warm, concise, grounded, natural");

    // The assistant, drafting and translation outlive the controller.
    ThreadAssistantController(ThreadPaneController& pane, const JexAI& ai, JexDraftService& drafts,
                              TranslationService& translation, QObject* parent = nullptr);
    ~ThreadAssistantController() override;

    const SummaryState& summaryState() const { return m_summary; }
    const DraftState& draftState() const { return m_draft; }
    bool canUndo() const { return m_undoText.has_value(); }

    // "Summarizing with <back-end>", read when drawn.
    QString summaryLoadingText() const;
    // "Used 3 local messages: [M1] [M2] [M3]".
    static QString citationLine(const LocalAIThreadSummary& summary);

    // Pills and menu: Summarize is off while a summary runs; Draft while a draft runs or the thread has no rows;
    // the rewrites while a draft runs or the composer is blank.
    bool canSummarize() const;
    bool canDraft() const;
    bool canRewrite() const;

    void summarizeThread();
    void cancelSummary();
    void dismissSummary();

    void draftReply();
    void runDraft(const QString& label, Operation operation);
    void rewriteComposer(JexDraftRewriteAction action, const std::optional<QString>& targetLanguage);
    void translateComposer(const QString& text, const QString& targetLanguage);
    void cancelDraft();
    void dismissDraft();
    // Accept appends the draft after a blank line to a composer with text; Replace overwrites. Both keep one undo.
    void applyDraft(bool replace);
    void undoDraft();
    void openSettings();
    // The inbox stopped showing the pane: runs still going are cancelled (back to idle, so no spinner waits for a
    // run that will never end); finished strips stay.
    void paneHidden();

    // Told of every result that reaches the preview. Default: its provenance is stored for the open contact and
    // its latest conversation, and the inbox revision is raised.
    void setOnDraftGenerated(std::function<void(const JexDraftResult&)> callback);

signals:
    void summaryStateChanged();
    void draftStateChanged();
    // The thread or the composer changed, so canDraft() and canRewrite() may have; sent at every keystroke.
    void availabilityChanged();
    void composerFocusRequested();

private:
    void setSummary(SummaryState state);
    void setDraft(DraftState state);
    void resetForContact();
    JexDraftCRMContext crmContext() const;
    void recordDraft(const JexDraftResult& result);
    void showDraft(const JexDraftResult& result);
    // Shows the loading label, then runs the operation as the one current draft run.
    void startDraft(const QString& loadingLabel, Operation operation);
    void failDraft(const QString& error);
    void missingDraftModel();
    void translationFallback(const QString& text, const QString& targetLanguage, const JexDraftCRMContext& context,
                             const QList<UnifiedMsgRow>& messages, const QString& translationError);

    ThreadPaneController& m_pane;
    const JexAI& m_ai;
    JexDraftService& m_drafts;
    TranslationService& m_translation;
    std::function<void(const JexDraftResult&)> m_onDraftGenerated;

    SummaryState m_summary;
    AssistantCall m_summaryCall;
    quint64 m_summaryRun = 0;

    DraftState m_draft;
    AssistantCall m_draftCall;
    quint64 m_draftRun = 0;
    std::optional<QString> m_undoText;
};
