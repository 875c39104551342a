#pragma once

#include "db/MessageRows.h"

#include <QList>
#include <QString>

#include <memory>
#include <variant>

// One message as the thread shows it: the row unchanged, and its place in a run of consecutive messages from one
// sender (a run is drawn as one block, its time shown once at its end).
struct ThreadMsg
{
    UnifiedMsgRow row;
    // The message continues the run of the row before it.
    bool grouped = false;
    // The message ends its run; its time is shown.
    bool showTime = true;

    const QString& id() const { return row.id; }

    bool operator==(const ThreadMsg&) const = default;
};

// One entry of a built thread: a day separator carrying its day label, or a message. Copies share the message, so a
// thread of a thousand items is copied cheaply; items compare by content.
class ThreadItem final
{
public:
    enum class Kind { Date, Message };

    static ThreadItem date(const QString& label) { return ThreadItem(label); }
    static ThreadItem message(ThreadMsg msg) { return ThreadItem(std::make_shared<const ThreadMsg>(std::move(msg))); }

    Kind kind() const { return m_value.index() == 0 ? Kind::Date : Kind::Message; }
    bool isDate() const { return kind() == Kind::Date; }
    bool isMessage() const { return kind() == Kind::Message; }

    // The day label of a separator; empty for a message.
    QString dateLabel() const;
    // The message of a message item. Only for message items.
    const ThreadMsg& msg() const { return *std::get<Shared>(m_value); }

    // The key the message list tracks the item by: "d:" and the label for a separator, the row's id for a message.
    QString identity() const;

    bool operator==(const ThreadItem& other) const;

private:
    using Shared = std::shared_ptr<const ThreadMsg>;

    explicit ThreadItem(QString label)
        : m_value(std::move(label))
    {
    }
    explicit ThreadItem(Shared msg)
        : m_value(std::move(msg))
    {
    }

    std::variant<QString, Shared> m_value;
};

// Turns a contact's messages (ascending time, every channel merged) into the thread the pane lists, and the texts
// derived from one message that the thread shows, reads aloud and copies. Pure; safe on any thread.
class ThreadBuilder final
{
public:
    ThreadBuilder() = delete;

    // Messages closer than this (from the same direction and sender) continue one run.
    static constexpr qint64 runGapMs = 180'000;
    static constexpr QLatin1String dateIdentityPrefix { "d:" };

    // A day separator before the first message of every local calendar day (the locale's medium date; two rows share
    // a day when their labels are equal) and every message with its run flags. Every row appears once, in input
    // order.
    static QList<ThreadItem> build(const QList<UnifiedMsgRow>& rows);

    // Whole-text equality under canonical equivalence: composed and decomposed forms are equal; no case folding and
    // no trimming.
    static bool sameText(const QString& a, const QString& b);

    // The message is outgoing exactly when its direction is "OUT".
    static bool isOutgoing(const UnifiedMsgRow& row);
    // The media type in lower case; empty when the row has none.
    static QString mediaType(const UnifiedMsgRow& row);

    // Every run of white space (line breaks included) as one blank, and none at either end.
    static QString collapseWhitespace(const QString& text);
    // The text read aloud and copied for a message: for the media type "audio" its stored transcript (empty when
    // none), otherwise its body; white space collapsed.
    static QString readableText(const UnifiedMsgRow& row);
    // The name a media card shows: the body without one leading "[Document]", "[Image]", ... marker, else the file
    // name of the media path, else the kind of media ("Document", "Voice message", ..., "Media").
    static QString mediaTitle(const UnifiedMsgRow& row);
};
