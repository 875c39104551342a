#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>
#include <variant>

struct RuntimeState;

// The events an engine prints on its standard output, decoded into typed values. Each decoder checks the JSON kinds:
// an event whose required field is missing or of the wrong kind comes out as an IgnoredEvent; an optional field of
// the wrong kind, or a number that is not finite or out of range, comes out absent.

struct QrEvent
{
    std::optional<QString> qr;
    bool operator==(const QrEvent&) const = default;
};

struct StatusEvent
{
    // "connecting", "open", "close" or "logged_out"; empty when missing or not a text.
    QString state;
    std::optional<QString> user;
    bool operator==(const StatusEvent&) const = default;
};

struct McpEvent
{
    QString state;
    std::optional<QString> url;
    bool operator==(const McpEvent&) const = default;
};

struct LogEvent
{
    QString msg;
    bool operator==(const LogEvent&) const = default;
};

struct MessageEvent
{
    QString convExternalId;
    QString body;
    QString providerMsgId;
    // "OUT" when the engine said exactly that, otherwise "IN".
    QString direction;
    // Milliseconds since the epoch.
    std::optional<qint64> ts;
    std::optional<QString> convTitle;
    std::optional<QString> sender;
    std::optional<QString> mediaType;
    std::optional<QString> mediaPath;
    bool historical = false;
    bool operator==(const MessageEvent&) const = default;
};

struct AvatarEvent
{
    QString jid;
    QString path;
    bool operator==(const AvatarEvent&) const = default;
};

struct MsgStatusEvent
{
    QString providerMsgId;
    qint64 status = 0;
    bool operator==(const MsgStatusEvent&) const = default;
};

struct SendAckEvent
{
    QString draftId;
    // "sent" or "placed"; anything else counts as a failure.
    std::optional<QString> status;
    std::optional<QString> providerMsgId;
    std::optional<QString> error;
    bool operator==(const SendAckEvent&) const = default;
};

struct ReactionEvent
{
    QString targetProviderMsgId;
    // Empty when absent, which clears the reaction.
    QString emoji;
    bool operator==(const ReactionEvent&) const = default;
};

struct MediaEvent
{
    QString providerMsgId;
    // "requested", "success" or "failed"; empty when missing or not a text.
    QString state;
    std::optional<QString> mediaType;
    std::optional<QString> mediaPath;
    std::optional<QString> error;
    bool operator==(const MediaEvent&) const = default;
};

struct ContactNameEvent
{
    QString jid;
    QString name;
    bool operator==(const ContactNameEvent&) const = default;
};

struct PhoneEvent
{
    QString jid;
    QString phone;
    bool operator==(const PhoneEvent&) const = default;
};

// An object with a text "type" that is unknown, or known but lacking a required field: it changes nothing.
struct IgnoredEvent
{
    QString type;
    bool operator==(const IgnoredEvent&) const = default;
};

using EngineEvent = std::variant<QrEvent, StatusEvent, McpEvent, LogEvent, MessageEvent, AvatarEvent, MsgStatusEvent,
                                 SendAckEvent, ReactionEvent, MediaEvent, ContactNameEvent, PhoneEvent, IgnoredEvent>;

namespace EngineEvents {
// Marks an event line; the JSON object follows its first occurrence.
inline constexpr QByteArrayView sentinel = "@@PAVONET@@";

// The text after the first sentinel of a line, or nothing for a line without one.
std::optional<QByteArrayView> payload(QByteArrayView line);

// Nothing when the text is not a JSON object with a text "type".
std::optional<EngineEvent> decode(QByteArrayView json);

// Whether the event writes the database (applied by ingestion) rather than the account's runtime state.
bool isDataEvent(const EngineEvent& event);

// Applies a runtime event (qr, status, mcp, log) to the account's state; true when the engine reported that it
// connected, which resets its restart counter.
bool applyToRuntime(const EngineEvent& event, RuntimeState& state);
} // namespace EngineEvents
