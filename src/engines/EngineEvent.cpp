#include "engines/EngineEvent.h"

#include "engines/RuntimeState.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>

namespace {
std::optional<QString> text(const QJsonObject& object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// A JSON number that fits a 64-bit integer once its fraction is cut off; NaN, infinities and values beyond the
// range are no number at all here, because converting them is undefined.
std::optional<qint64> truncatedInteger(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || number < -9223372036854775808.0 || number >= 9223372036854775808.0)
        return std::nullopt;
    if (std::trunc(number) == number)
        return value.toInteger(qint64(number));
    return qint64(number);
}

std::optional<qint64> exactInteger(const QJsonValue& value)
{
    if (!value.isDouble() || std::trunc(value.toDouble()) != value.toDouble())
        return std::nullopt;
    return truncatedInteger(value);
}

// Runs a decoder whose required fields may be missing; a missing one turns the event into an IgnoredEvent.
template<class Decode> EngineEvent decodeOrIgnore(const QString& type, Decode decode)
{
    if (auto event = decode())
        return *event;
    return IgnoredEvent { type };
}

EngineEvent decodeObject(const QString& type, const QJsonObject& o)
{
    using namespace Qt::StringLiterals;
    if (type == "qr"_L1)
        return QrEvent { text(o, "qr"_L1) };
    if (type == "status"_L1)
        return StatusEvent { text(o, "state"_L1).value_or(QString()), text(o, "user"_L1) };
    if (type == "mcp"_L1)
        return McpEvent { text(o, "state"_L1).value_or(QString()), text(o, "url"_L1) };
    if (type == "log"_L1)
        return LogEvent { text(o, "msg"_L1).value_or(QString()) };
    if (type == "message"_L1) {
        return decodeOrIgnore(type, [&]() -> std::optional<MessageEvent> {
            const auto conv = text(o, "convExternalId"_L1);
            const auto body = text(o, "body"_L1);
            const auto id = text(o, "providerMsgId"_L1);
            if (!conv || !body || !id)
                return std::nullopt;
            const QJsonValue historical = o.value("historical"_L1);
            return MessageEvent { *conv,
                                  *body,
                                  *id,
                                  text(o, "direction"_L1) == u"OUT"_s ? u"OUT"_s : u"IN"_s,
                                  truncatedInteger(o.value("ts"_L1)),
                                  text(o, "convTitle"_L1),
                                  text(o, "sender"_L1),
                                  text(o, "mediaType"_L1),
                                  text(o, "mediaPath"_L1),
                                  historical.isBool() && historical.toBool() };
        });
    }
    if (type == "avatar"_L1) {
        return decodeOrIgnore(type, [&]() -> std::optional<AvatarEvent> {
            const auto jid = text(o, "jid"_L1);
            const auto path = text(o, "path"_L1);
            if (!jid || !path)
                return std::nullopt;
            return AvatarEvent { *jid, *path };
        });
    }
    if (type == "msgStatus"_L1) {
        return decodeOrIgnore(type, [&]() -> std::optional<MsgStatusEvent> {
            const auto id = text(o, "providerMsgId"_L1);
            const auto status = exactInteger(o.value("status"_L1));
            if (!id || !status)
                return std::nullopt;
            return MsgStatusEvent { *id, *status };
        });
    }
    if (type == "sendAck"_L1) {
        return decodeOrIgnore(type, [&]() -> std::optional<SendAckEvent> {
            const auto draftId = text(o, "draftId"_L1);
            if (!draftId)
                return std::nullopt;
            return SendAckEvent { *draftId, text(o, "status"_L1), text(o, "providerMsgId"_L1), text(o, "error"_L1) };
        });
    }
    if (type == "reaction"_L1) {
        return decodeOrIgnore(type, [&]() -> std::optional<ReactionEvent> {
            const auto target = text(o, "targetProviderMsgId"_L1);
            if (!target)
                return std::nullopt;
            return ReactionEvent { *target, text(o, "emoji"_L1).value_or(QString()) };
        });
    }
    if (type == "media"_L1) {
        return decodeOrIgnore(type, [&]() -> std::optional<MediaEvent> {
            const auto id = text(o, "providerMsgId"_L1);
            if (!id)
                return std::nullopt;
            return MediaEvent { *id, text(o, "state"_L1).value_or(QString()), text(o, "mediaType"_L1),
                                text(o, "mediaPath"_L1), text(o, "error"_L1) };
        });
    }
    if (type == "contactName"_L1) {
        return decodeOrIgnore(type, [&]() -> std::optional<ContactNameEvent> {
            const auto jid = text(o, "jid"_L1);
            const auto name = text(o, "name"_L1);
            if (!jid || !name)
                return std::nullopt;
            return ContactNameEvent { *jid, *name };
        });
    }
    if (type == "phone"_L1) {
        return decodeOrIgnore(type, [&]() -> std::optional<PhoneEvent> {
            const auto jid = text(o, "jid"_L1);
            const auto phone = text(o, "phone"_L1);
            if (!jid || !phone)
                return std::nullopt;
            return PhoneEvent { *jid, *phone };
        });
    }
    return IgnoredEvent { type };
}
} // namespace

namespace EngineEvents {

std::optional<QByteArrayView> payload(QByteArrayView line)
{
    const qsizetype at = line.indexOf(sentinel);
    if (at < 0)
        return std::nullopt;
    return line.sliced(at + sentinel.size());
}

std::optional<EngineEvent> decode(QByteArrayView json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue type = object.value(QLatin1StringView("type"));
    if (!type.isString())
        return std::nullopt;
    return decodeObject(type.toString(), object);
}

bool isDataEvent(const EngineEvent& event)
{
    return std::holds_alternative<MessageEvent>(event) || std::holds_alternative<AvatarEvent>(event)
        || std::holds_alternative<MsgStatusEvent>(event) || std::holds_alternative<SendAckEvent>(event)
        || std::holds_alternative<ReactionEvent>(event) || std::holds_alternative<MediaEvent>(event)
        || std::holds_alternative<ContactNameEvent>(event) || std::holds_alternative<PhoneEvent>(event);
}

bool applyToRuntime(const EngineEvent& event, RuntimeState& state)
{
    using namespace Qt::StringLiterals;
    if (const auto* qr = std::get_if<QrEvent>(&event)) {
        state.qr = qr->qr;
        state.status = WAStatus::NeedsQR;
    } else if (const auto* status = std::get_if<StatusEvent>(&event)) {
        if (status->state == "connecting"_L1) {
            state.status = WAStatus::Connecting;
        } else if (status->state == "open"_L1) {
            state.status = WAStatus::Connected;
            state.qr.reset();
            state.userName = status->user;
            return true;
        } else if (status->state == "close"_L1) {
            // The engine closes its socket while it waits for the code to be scanned; the code stays on screen.
            if (state.status != WAStatus::NeedsQR)
                state.status = WAStatus::Connecting;
        } else if (status->state == "logged_out"_L1) {
            state.status = WAStatus::LoggedOut;
            state.qr.reset();
        }
    } else if (const auto* mcp = std::get_if<McpEvent>(&event)) {
        if (mcp->state == "listening"_L1)
            state.mcpURL = mcp->url;
    } else if (const auto* log = std::get_if<LogEvent>(&event)) {
        state.lastLog = log->msg;
    }
    return false;
}

} // namespace EngineEvents
