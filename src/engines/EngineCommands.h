#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// The commands an engine reads on its standard input, one compact JSON object per line. Values are texts except
// "count" (a number) and "fromMe" (a boolean); the engine accepts the keys in any order.
namespace EngineCommands {
// "draftId" is present only when a draft is delivered.
QJsonObject send(const QString& chatId, const QString& text, const std::optional<QString>& draftId = std::nullopt);
QJsonObject sendAudio(const QString& chatId, const QString& path);
QJsonObject markRead(const QString& chatId);
QJsonObject loadMore(const QString& chatId, int count);
// "participant" is present only when it is known (not empty).
QJsonObject downloadMedia(const QString& chatId, const QString& messageId, bool fromMe,
                          const std::optional<QString>& participant);
QJsonObject draft(const QString& threadId, const QString& text, const QString& draftId);
QJsonObject react(const QString& chatId, const QString& messageId, bool fromMe, const QString& emoji);
QJsonObject fetchAvatar(const QString& jid);
QJsonObject sync();

// The "cmd" text, or "unknown" when it is missing or not a text.
QString name(const QJsonObject& command);
// The line to write, line feed included; nothing when the object holds a number JSON cannot carry.
std::optional<QByteArray> frame(const QJsonObject& command);
} // namespace EngineCommands
