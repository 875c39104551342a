#include "menubar/MenuBarAssistant.h"

#include "AI/JexAI.h"
#include "AI/JexDraftService.h"

MenuBarAssistant MenuBarAssistant::system(const JexAI* ai, JexDraftService* drafts)
{
    return {
        [ai]() -> std::optional<QString> { return ai ? ai->availableName() : std::nullopt; },
        [ai](const QString& instructions, const QString& prompt, QObject* context, AnswerDone done) {
            if (!ai)
                return reportSoon<QString>(context, std::move(done), Failure { JexAI::unavailableText() });
            return ai->respond(instructions, prompt, context, std::move(done));
        },
        [drafts](const JexDraftCRMContext& crm, const QList<UnifiedMsgRow>& messages, const QString& style,
                 QObject* receiver, DraftDone done) {
            if (!drafts)
                return reportSoon<JexDraftResult>(receiver, std::move(done), Failure { JexAI::unavailableText() });
            return drafts->draftReply(crm, messages, style, receiver, std::move(done));
        },
    };
}
