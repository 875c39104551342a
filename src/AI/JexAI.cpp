#include "AI/JexAI.h"

#include "AI/CLIChatService.h"
#include "platform/OnDeviceModel.h"

namespace {

OnDeviceModel* s_model = nullptr;

} // namespace

void JexAI::setOnDeviceModel(OnDeviceModel* model)
{
    s_model = model;
}

bool JexAI::onDeviceReady()
{
    return s_model && s_model->isReady();
}

std::optional<QString> JexAI::availableName()
{
    if (onDeviceReady())
        return onDeviceName();
    if (CLIChatService::codexPath())
        return cliName();
    return std::nullopt;
}

QString JexAI::answeringName()
{
    return availableName().value_or(QStringLiteral("JexAI"));
}

std::optional<QString> JexAI::unavailableReason()
{
    if (!s_model)
        return QStringLiteral("This computer has no on-device language model.");
    if (s_model->isReady())
        return std::nullopt;
    return s_model->unavailableReason();
}

AssistantCall JexAI::respond(const QString& instructions, const QString& prompt, QObject* context, AnswerDone done)
{
    if (onDeviceReady()) {
        AssistantCall call;
        s_model->respond(instructions, prompt, guarded<QString>(context, call, std::move(done)));
        return call;
    }
    if (CLIChatService::codexPath())
        return CLIChatService::respond(instructions, prompt, context, std::move(done));
    return reportSoon<QString>(context, std::move(done), Failure { unavailableText() });
}

AssistantCall JexAI::respondGenerating(const QString& instructions, const QString& prompt, const QJsonObject& schema,
                                       QObject* context, ContentDone done)
{
    if (!onDeviceReady())
        return reportSoon<QJsonObject>(context, std::move(done), Failure { unavailableText() });
    AssistantCall call;
    s_model->respondGenerating(instructions, prompt, schema, guarded<QJsonObject>(context, call, std::move(done)));
    return call;
}

QString JexAI::onDeviceName()
{
    return QStringLiteral("the on-device model");
}

QString JexAI::cliName()
{
    return QStringLiteral("Codex CLI");
}

QString JexAI::unavailableText()
{
    return QStringLiteral(
        "The on-device model isn't available on this computer — falling back requires the codex CLI.");
}
