#include "AI/JexDraftService.h"

#include "AI/AISchemaValidator.h"
#include "AI/JexAI.h"
#include "base/Graphemes.h"
#include "db/CRMQueries.h"

#include <QJsonArray>

namespace {

// The validated answer as the caller's result. The back-end is named now, as the call starts: the one that answers.
std::function<void(Result<AIStructuredDraftResponse>)> finisher(const JexAI& ai, JexDraftService::DraftDone done,
                                                                const QString& intent, const QString& label,
                                                                const JexDraftPrompt& prompt)
{
    const LocalAIModelSpec model { ai.answeringName() };
    return [done = std::move(done), intent, label, prompt, model](Result<AIStructuredDraftResponse> response) {
        if (!response.ok()) {
            done(Failure { response.error() });
            return;
        }
        done(JexDraftResult { QUuid::createUuid(), intent, label, response->draft, model, response->metadata,
                              prompt.citations, prompt.promptFingerprint, QDateTime::currentDateTime() });
    };
}

QJsonObject property(const char* type, const char* description)
{
    QJsonObject p { { QStringLiteral("type"), QLatin1String(type) },
                    { QStringLiteral("description"), QLatin1String(description) } };
    if (QLatin1String(type) == QLatin1String("array"))
        p.insert(QStringLiteral("items"), QJsonObject { { QStringLiteral("type"), QStringLiteral("string") } });
    return p;
}

} // namespace

JexDraftService::JexDraftService(const JexAI& ai)
    : m_ai(ai)
{
}

QString JexDraftService::emptyThreadText()
{
    return QStringLiteral("There are no local text messages to draft from.");
}

QString JexDraftService::emptyInputText()
{
    return QStringLiteral("There is no composer text to rewrite.");
}

QString JexDraftService::repairWarning()
{
    return QStringLiteral("Model returned plain text; Pavonet repaired it into a draft schema.");
}

QString JexDraftService::memorySnapshot(const QString& contactId) const
{
    if (!m_memoryDB)
        return {};
    return CRMQueries(*m_memoryDB).memorySnapshot(contactId);
}

Result<AIStructuredDraftResponse> JexDraftService::responseFromText(const QString& answer, const QString& intent,
                                                                    const QString& style,
                                                                    const QStringList& fallbackLabels,
                                                                    const QStringList& requiredQuotedFacts)
{
    std::optional<AIStructuredDraftResponse> response = AISchemaValidator::decodeDraftResponse(answer);
    if (!response) {
        const QString text = AISchemaValidator::stripCodeFence(answer).trimmed();
        if (text.isEmpty() || Graphemes::count(text) >= repairLimit)
            return Failure { AISchemaValidator::malformedResponseText() };
        response = AIStructuredDraftResponse {
            text, { intent, style, QStringLiteral("unknown"), 0.35, fallbackLabels, {}, { repairWarning() }, false }
        };
    }
    return AISchemaValidator::validateDraftResponse(*response, intent, style, fallbackLabels, requiredQuotedFacts);
}

QJsonObject JexDraftService::guidedSchema()
{
    const QJsonObject properties {
        { QStringLiteral("body"),
          property("string", "Composer-ready message body. It must not include citations or a subject line.") },
        { QStringLiteral("intent"),
          property("string", "The drafting intent. For reply drafts this must be draft_reply.") },
        { QStringLiteral("citations"),
          property("array", "Local message labels used to ground this draft, such as M1 or M2.") },
        { QStringLiteral("warnings"),
          property("array",
                   "Brief warnings for uncertainty or missing local context. Empty when no warning is needed.") },
        { QStringLiteral("send_side_effect"),
          property("boolean",
                   "Must always be false. Draft generation cannot send, approve, book, pay, or complete anything.") },
    };
    const QJsonArray order { QStringLiteral("body"), QStringLiteral("intent"), QStringLiteral("citations"),
                             QStringLiteral("warnings"), QStringLiteral("send_side_effect") };
    return { { QStringLiteral("type"), QStringLiteral("object") },
             { QStringLiteral("properties"), properties },
             { QStringLiteral("required"), order },
             { QStringLiteral("propertyOrder"), order } };
}

std::optional<JexGuidedDraftResult> JexDraftService::guidedFromContent(const QJsonObject& content)
{
    const QJsonValue body = content.value(QStringLiteral("body"));
    const QJsonValue intent = content.value(QStringLiteral("intent"));
    const std::optional<QStringList> citations
        = AISchemaValidator::stringList(content.value(QStringLiteral("citations")));
    const std::optional<QStringList> warnings
        = AISchemaValidator::stringList(content.value(QStringLiteral("warnings")));
    const QJsonValue send = content.value(QStringLiteral("send_side_effect"));
    if (!body.isString() || !intent.isString() || !citations || !warnings || !send.isBool())
        return std::nullopt;
    return JexGuidedDraftResult { body.toString(), intent.toString(), *citations, *warnings, send.toBool() };
}

AssistantCall JexDraftService::draftReply(const JexDraftCRMContext& context, const QList<UnifiedMsgRow>& messages,
                                          const QString& style, QObject* receiver, DraftDone done) const
{
    JexDraftPrompt prompt = makeDraftReplyPrompt(context, messages, style);
    if (prompt.citations.isEmpty())
        return reportSoon<JexDraftResult>(receiver, std::move(done), Failure { emptyThreadText() });
    // The fingerprint names the request without the memory, so the same draft with or without memory matches.
    const QString instructions = prompt.instructions + memorySnapshot(context.contactId);
    const QStringList fallback = labels(prompt.citations);
    const auto finish
        = finisher(m_ai, std::move(done), QStringLiteral("draft_reply"), QStringLiteral("Draft reply"), prompt);

    if (m_ai.onDeviceReady()) {
        const QString guidedPrompt = prompt.prompt
            + QStringLiteral("\nGuided draft schema:\n- body: composer-ready reply text.\n- intent: draft_reply.\n"
                             "- citations: local message labels used, for example [\"M1\"].\n"
                             "- warnings: uncertainty or missing-context notes only.\n- send_side_effect: false.");
        return m_ai.respondGenerating(instructions, guidedPrompt, guidedSchema(), receiver,
                                      [style, fallback, finish](Result<QJsonObject> content) {
                                          if (!content.ok()) {
                                              finish(Failure { content.error() });
                                              return;
                                          }
                                          const std::optional<JexGuidedDraftResult> record
                                              = guidedFromContent(content.value());
                                          if (!record) {
                                              finish(Failure { AISchemaValidator::malformedResponseText() });
                                              return;
                                          }
                                          const AIStructuredDraftResponse response { record->body,
                                                                                     { record->intent,
                                                                                       style,
                                                                                       QStringLiteral("unknown"),
                                                                                       1.0,
                                                                                       record->citations,
                                                                                       {},
                                                                                       record->warnings,
                                                                                       record->sendSideEffect } };
                                          finish(AISchemaValidator::validateDraftResponse(
                                              response, QStringLiteral("draft_reply"), style, fallback, {}));
                                      });
    }
    return m_ai.respond(instructions, prompt.prompt, receiver, [style, fallback, finish](Result<QString> answer) {
        if (!answer.ok()) {
            finish(Failure { answer.error() });
            return;
        }
        finish(responseFromText(answer.value(), QStringLiteral("draft_reply"), style, fallback, {}));
    });
}

AssistantCall JexDraftService::rewriteText(const QString& text, JexDraftRewriteAction action,
                                           const std::optional<QString>& targetLanguage,
                                           const JexDraftCRMContext& context, const QList<UnifiedMsgRow>& messages,
                                           const QString& style, QObject* receiver, DraftDone done) const
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return reportSoon<JexDraftResult>(receiver, std::move(done), Failure { emptyInputText() });
    const JexDraftPrompt prompt = makeRewritePrompt(trimmed, action, targetLanguage, context, messages, style);
    const QString instructions = prompt.instructions + memorySnapshot(context.contactId);
    const QStringList required = AISchemaValidator::quotedFacts(trimmed);
    const QStringList fallback = labels(prompt.citations);
    const auto finish = finisher(m_ai, std::move(done), QStringLiteral("rewrite_text"), operationLabel(action), prompt);
    return m_ai.respond(
        instructions, prompt.prompt, receiver, [style, required, fallback, finish](Result<QString> answer) {
            if (!answer.ok()) {
                finish(Failure { answer.error() });
                return;
            }
            finish(responseFromText(answer.value(), QStringLiteral("rewrite_text"), style, fallback, required));
        });
}
