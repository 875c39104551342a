#include "engines/EngineCommands.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>

namespace {
QJsonObject command(const char* cmd, std::initializer_list<QPair<QString, QJsonValue>> fields = {})
{
    QJsonObject object { { QStringLiteral("cmd"), QString::fromLatin1(cmd) } };
    for (const auto& [key, value] : fields)
        object.insert(key, value);
    return object;
}

// QJsonDocument would write NaN or an infinity as null; such a command is refused instead of sent changed.
bool onlyFiniteNumbers(const QJsonValue& value)
{
    if (value.isDouble())
        return std::isfinite(value.toDouble());
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        return std::all_of(array.begin(), array.end(), [](const QJsonValue& v) { return onlyFiniteNumbers(v); });
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        return std::all_of(object.begin(), object.end(), [](const QJsonValue& v) { return onlyFiniteNumbers(v); });
    }
    return true;
}
} // namespace

namespace EngineCommands {

QJsonObject send(const QString& chatId, const QString& text, const std::optional<QString>& draftId)
{
    QJsonObject object = command("send", { { QStringLiteral("chatId"), chatId }, { QStringLiteral("text"), text } });
    if (draftId)
        object.insert(QStringLiteral("draftId"), *draftId);
    return object;
}

QJsonObject sendAudio(const QString& chatId, const QString& path)
{
    return command("sendAudio", { { QStringLiteral("chatId"), chatId }, { QStringLiteral("path"), path } });
}

QJsonObject markRead(const QString& chatId)
{
    return command("markRead", { { QStringLiteral("chatId"), chatId } });
}

QJsonObject loadMore(const QString& chatId, int count)
{
    return command("loadMore", { { QStringLiteral("chatId"), chatId }, { QStringLiteral("count"), count } });
}

QJsonObject downloadMedia(const QString& chatId, const QString& messageId, bool fromMe,
                          const std::optional<QString>& participant)
{
    QJsonObject object = command("downloadMedia",
                                 { { QStringLiteral("chatId"), chatId },
                                   { QStringLiteral("messageId"), messageId },
                                   { QStringLiteral("fromMe"), fromMe } });
    if (participant && !participant->isEmpty())
        object.insert(QStringLiteral("participant"), *participant);
    return object;
}

QJsonObject draft(const QString& threadId, const QString& text, const QString& draftId)
{
    return command("draft",
                   { { QStringLiteral("threadId"), threadId },
                     { QStringLiteral("text"), text },
                     { QStringLiteral("draftId"), draftId } });
}

QJsonObject react(const QString& chatId, const QString& messageId, bool fromMe, const QString& emoji)
{
    return command("react",
                   { { QStringLiteral("chatId"), chatId },
                     { QStringLiteral("messageId"), messageId },
                     { QStringLiteral("fromMe"), fromMe },
                     { QStringLiteral("emoji"), emoji } });
}

QJsonObject fetchAvatar(const QString& jid)
{
    return command("fetchAvatar", { { QStringLiteral("jid"), jid } });
}

QJsonObject sync()
{
    return command("sync");
}

QString name(const QJsonObject& command)
{
    const QJsonValue cmd = command.value(QLatin1StringView("cmd"));
    return cmd.isString() ? cmd.toString() : QStringLiteral("unknown");
}

std::optional<QByteArray> frame(const QJsonObject& command)
{
    if (!onlyFiniteNumbers(command))
        return std::nullopt;
    return QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace EngineCommands
