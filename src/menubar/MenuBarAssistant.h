#pragma once

#include "AI/AssistantCall.h"
#include "AI/JexDraftRecords.h"
#include "base/Result.h"
#include "db/MessageRows.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class JexAI;
class JexDraftService;
class QObject;

// The assistant as the tray panel uses it: whether a back-end would answer, one answer, one reply draft. `system()`
// is the application's assistant and its drafting (without them no back-end answers); tests hand in their own.
// Callbacks run later on the GUI thread while `context` exists.
struct MenuBarAssistant
{
    using AnswerDone = std::function<void(Result<QString>)>;
    using DraftDone = std::function<void(Result<JexDraftResult>)>;

    std::function<std::optional<QString>()> availableName;
    std::function<AssistantCall(const QString& instructions, const QString& prompt, QObject* context, AnswerDone)>
        respond;
    std::function<AssistantCall(const JexDraftCRMContext& context, const QList<UnifiedMsgRow>& messages,
                                const QString& style, QObject* receiver, DraftDone)>
        draftReply;

    static MenuBarAssistant system(const JexAI* ai, JexDraftService* drafts);
};
