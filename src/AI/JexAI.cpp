#include "AI/JexAI.h"

#include "AI/CLIChatService.h"
#include "platform/OnDeviceModel.h"

JexAI::JexAI(OnDeviceModel* model)
    : m_model(model)
{
}

bool JexAI::onDeviceReady() const
{
    return m_model && m_model->isReady();
}

std::optional<QString> JexAI::availableName() const
{
    if (onDeviceReady())
        return onDeviceName();
    if (CLIChatService::codexPath())
        return cliName();
    return std::nullopt;
}

QString JexAI::answeringName() const
{
    return availableName().value_or(QStringLiteral("JexAI"));
}

std::optional<QString> JexAI::unavailableReason() const
{
    if (!m_model)
        return QStringLiteral("This computer has no on-device language model.");
    if (m_model->isReady())
        return std::nullopt;
    return m_model->unavailableReason();
}

AssistantCall JexAI::respond(const QString& instructions, const QString& prompt, QObject* context,
                             AnswerDone done) const
{
    if (onDeviceReady()) {
        AssistantCall call;
        m_model->respond(instructions, prompt, guarded<QString>(context, call, std::move(done)));
        return call;
    }
    if (CLIChatService::codexPath())
        return CLIChatService::respond(instructions, prompt, context, std::move(done));
    return reportSoon<QString>(context, std::move(done), Failure { unavailableText() });
}

AssistantCall JexAI::respondGenerating(const QString& instructions, const QString& prompt, const QJsonObject& schema,
                                       QObject* context, ContentDone done) const
{
    if (!onDeviceReady())
        return reportSoon<QJsonObject>(context, std::move(done), Failure { unavailableText() });
    AssistantCall call;
    m_model->respondGenerating(instructions, prompt, schema, guarded<QJsonObject>(context, call, std::move(done)));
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
