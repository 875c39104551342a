#include "AI/AskJexIntent.h"

#include "AI/JexAI.h"

QString AskJexIntent::instructions()
{
    return QStringLiteral(
        "You are JexAI inside Pavonet. Answer the user's Siri or Shortcuts question concisely.\n"
        "If the answer needs private app context that is not available to this App Intent, say so plainly.\n"
        "Never send, schedule, purchase, delete, or perform external actions from this intent.");
}

QString AskJexIntent::emptyQuestionText()
{
    return QStringLiteral("Ask Jex needs a question.");
}

AssistantCall AskJexIntent::perform(const JexAI& ai, const QString& question, QObject* context,
                                    std::function<void(Result<QString>)> done)
{
    const QString trimmed = question.trimmed();
    if (trimmed.isEmpty())
        return reportSoon<QString>(context, std::move(done), emptyQuestionText());
    return ai.respond(instructions(), trimmed, context, std::move(done));
}

SingleInstance::AskHandler AskJexIntent::socketHandler(const JexAI& ai, QObject* context)
{
    return [&ai, context](const QString& question, SingleInstance::AskReply reply) -> SingleInstance::AskerGone {
        const AssistantCall call = perform(ai, question, context, std::move(reply));
        return [call] { call.cancel(); };
    };
}
