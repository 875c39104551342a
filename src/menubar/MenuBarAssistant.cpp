#include "menubar/MenuBarAssistant.h"

#include "AI/JexAI.h"
#include "AI/JexDraftService.h"

MenuBarAssistant MenuBarAssistant::system()
{
    return {
        [] { return JexAI::availableName(); },
        [](const QString& instructions, const QString& prompt, QObject* context, AnswerDone done) {
            return JexAI::respond(instructions, prompt, context, std::move(done));
        },
        [](const JexDraftCRMContext& crm, const QList<UnifiedMsgRow>& messages, const QString& style, QObject* receiver,
           DraftDone done) {
            return JexDraftService::shared().draftReply(crm, messages, style, receiver, std::move(done));
        },
    };
}
