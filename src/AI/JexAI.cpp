#include "AI/JexAI.h"

#include "AI/CLIChatService.h"
#include "platform/OnDeviceModel.h"

#include <QPointer>
#include <QTimer>

namespace {

OnDeviceModel* s_model = nullptr;

template<class T>
std::function<void(Result<T>)> guarded(QObject* context, AssistantCall call, std::function<void(Result<T>)> done)
{
    QPointer<QObject> guard(context);
    return [guard, call, done = std::move(done)](Result<T> outcome) {
        if (guard && !call.isCancelled())
            done(std::move(outcome));
    };
}

AssistantCall failSoon(QObject* context, std::function<void(Result<QString>)> done, const QString& message)
{
    AssistantCall call;
    auto report = guarded<QString>(context, call, std::move(done));
    QTimer::singleShot(0, context, [report, message] { report(Failure { message }); });
    return call;
}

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
    return failSoon(context, std::move(done), unavailableText());
}

AssistantCall JexAI::respondGenerating(const QString& instructions, const QString& prompt, const QJsonObject& schema,
                                       QObject* context, ContentDone done)
{
    AssistantCall call;
    auto report = guarded<QJsonObject>(context, call, std::move(done));
    if (!onDeviceReady()) {
        QTimer::singleShot(0, context, [report] { report(Failure { unavailableText() }); });
        return call;
    }
    s_model->respondGenerating(instructions, prompt, schema, report);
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
