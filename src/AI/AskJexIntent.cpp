#include "AI/AskJexIntent.h"

#include "AI/JexAI.h"

#include <QPointer>
#include <QTimer>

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

AssistantCall AskJexIntent::perform(const QString& question, QObject* context,
                                    std::function<void(Result<QString>)> done)
{
    const QString trimmed = question.trimmed();
    if (trimmed.isEmpty()) {
        AssistantCall call;
        QPointer<QObject> guard(context);
        QTimer::singleShot(0, context, [guard, call, done] {
            if (guard && !call.isCancelled())
                done(emptyQuestionText());
        });
        return call;
    }
    return JexAI::respond(instructions(), trimmed, context, std::move(done));
}
