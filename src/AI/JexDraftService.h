#pragma once

#include "AI/AssistantCall.h"
#include "AI/JexDraftRecords.h"
#include "base/Result.h"
#include "db/MessageRows.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class JexAI;
class LocalDB;
class QObject;

// Grounded reply drafts and composer rewrites. Builds the prompt from the contact's CRM facts, notes and thread,
// adds the curated memory, asks the assistant and passes the answer through the draft validator. Never sends,
// queues or approves anything: the result only fills the composer's preview. GUI thread only.
class JexDraftService final
{
public:
    using DraftDone = std::function<void(Result<JexDraftResult>)>;

    static constexpr int maxCitations = 80;
    static constexpr int maxNotes = 8;
    static constexpr int maxIdentities = 12;
    // A plain-text answer this long or longer is refused rather than put in the composer.
    static constexpr int repairLimit = 4000;

    // The assistant that answers; it outlives the service.
    explicit JexDraftService(const JexAI& ai);

    // The application's connection for the memory snapshot; null (the default, and after shutdown) means no memory.
    void setMemoryDB(LocalDB* db) { m_memoryDB = db; }

    // Reply draft: fails with emptyThreadText() when no row has text, before reading memory or asking anyone.
    // The result names the back-end that answered.
    AssistantCall draftReply(const JexDraftCRMContext& context, const QList<UnifiedMsgRow>& messages,
                             const QString& style, QObject* receiver, DraftDone done) const;
    // Rewrite of the composer text; every quoted segment must survive word for word.
    AssistantCall rewriteText(const QString& text, JexDraftRewriteAction action,
                              const std::optional<QString>& targetLanguage, const JexDraftCRMContext& context,
                              const QList<UnifiedMsgRow>& messages, const QString& style, QObject* receiver,
                              DraftDone done) const;
    // The memory block appended to the instructions (empty without a database).
    QString memorySnapshot(const QString& contactId) const;

    static QString emptyThreadText();
    static QString emptyInputText();
    static QString repairWarning();
    static QString replyInstructions();
    static QString rewriteInstructions();
    static QString instruction(JexDraftRewriteAction action, const std::optional<QString>& targetLanguage);
    static QString operationLabel(JexDraftRewriteAction action);

    // ---- Prompt building: pure, byte-identical for the same inputs ----
    static JexDraftPrompt makeDraftReplyPrompt(const JexDraftCRMContext& context, const QList<UnifiedMsgRow>& messages,
                                               const QString& style);
    static JexDraftPrompt makeRewritePrompt(const QString& text, JexDraftRewriteAction action,
                                            const std::optional<QString>& targetLanguage,
                                            const JexDraftCRMContext& context, const QList<UnifiedMsgRow>& messages,
                                            const QString& style);
    static QList<LocalAIMessageCitation> citationMessages(const QList<UnifiedMsgRow>& messages);
    static QString renderThread(const QList<LocalAIMessageCitation>& citations);
    static QString renderNotes(const QList<NoteRow>& notes);
    static QString renderCRM(const JexDraftCRMContext& context);
    static QString jsonEscaped(const QString& text);
    static QString fingerprint(const QString& text);
    // Line feeds and tabs to spaces, trimmed, cut to `limit` graphemes plus "..." when longer.
    static QString oneLine(const QString& text, int limit);
    static QString isoDate(qint64 timestampMs);
    static QList<QString> labels(const QList<LocalAIMessageCitation>& citations);

    // ---- Answer handling ----
    // A text answer decoded, or repaired from plain text, then validated.
    static Result<AIStructuredDraftResponse> responseFromText(const QString& answer, const QString& intent,
                                                              const QString& style, const QStringList& fallbackLabels,
                                                              const QStringList& requiredQuotedFacts);
    static QJsonObject guidedSchema();
    // Every property by name and kind, or nothing.
    static std::optional<JexGuidedDraftResult> guidedFromContent(const QJsonObject& content);

private:
    JexDraftService() = default;

    const JexAI& m_ai;
    LocalDB* m_memoryDB = nullptr;
};
