#pragma once

#include "db/InboxRows.h"
#include "db/MessageRows.h"
#include "engines/MediaDownloadStatus.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What the message list hands one message bubble.
struct UnifiedBubbleFields
{
    UnifiedMsgRow msg;
    bool isGroup = false;
    bool grouped = false;
    bool showTime = true;
    // The message the list just jumped to; drawn tinted.
    bool highlighted = false;
    QList<ContactRow> forwardTargets;
    bool canReact = false;
    std::optional<MediaDownloadStatus> mediaDownloadStatus;
    QStringList quickEmojis;
};

// Everything a message bubble shows that follows from its fields and from two questions put to the file system
// (is there a file at the media path; does a picture decode): the sender label, the content chosen by media type,
// the titles, the delivery mark and which menu entries exist. Files are checked when the model is made, so a
// bubble built again notices a file that arrived or went. Pure apart from those checks; GUI thread.
class MessageBubbleModel final
{
public:
    enum class Content {
        Audio, // a voice message whose file is on disk
        Picture, // a picture that decodes, 260 x 260 at most
        Document, // a document card
        MediaFile, // a video or GIF card
        Sticker, // a sticker that decodes, 160 x 160 at most
        MissingMedia, // a picture, sticker or voice message whose file is missing or does not decode
        Text, // everything else: the body as stored
    };

    struct ContentChoice
    {
        Content content = Content::Text;
        // Cards: the media title; a video or GIF card's kind ("Video", "GIF") and every card's symbol.
        QString title;
        QString kind;
        QString symbol;
        // The file on disk: present for a picture, a sticker and a voice message, and for a card whose file exists.
        std::optional<QString> path;
    };

    enum class MarkTone { Muted, Read };
    // A symbol or a short text after the time of an outgoing message.
    struct DeliveryMark
    {
        QString symbol;
        QString text;
        MarkTone tone = MarkTone::Muted;
        QString help;
        bool operator==(const DeliveryMark&) const = default;
    };

    // A text body as the bubble shows it.
    struct ShownBody
    {
        QString text;
        // Only the start is shown; the whole text is a "Show more" away.
        bool cut = false;
        bool operator==(const ShownBody&) const = default;
    };

    // The longest start of a body a bubble lays out, in UTF-16 units: made, measured and first painted in a few
    // milliseconds (bench/ThreadBench: bubbleFirstLayout), well inside one frame.
    static constexpr qsizetype bodyPrefixLimit = 2000;

    using FileCheck = std::function<bool(const QString& path)>;

    // `fileExists` defaults to the file system.
    explicit MessageBubbleModel(UnifiedBubbleFields fields, FileCheck fileExists = {});

    const UnifiedBubbleFields& fields() const { return m_fields; }
    const UnifiedMsgRow& msg() const { return m_fields.msg; }
    bool isOutgoing() const { return m_outgoing; }
    // Lower case; empty when the message has none.
    QString mediaType() const { return m_mediaType; }

    // The sender's name above the first message of a run in a group chat, for messages from others.
    std::optional<QString> senderLabel() const;
    // A file exists at the media path (asked when the model was made).
    bool fileExists() const { return m_pathExists; }
    bool hasImage() const { return m_hasImage; }
    bool hasAudio() const { return m_hasAudio; }
    QString mediaTitle() const;
    // The transcript of a voice message on disk, else the body; white space collapsed.
    QString readableText() const;
    // readableText() is not empty; found without building it, which costs the whole body.
    bool hasReadableText() const;

    // The body of a text bubble: whole, or its start when it is longer than bodyPrefixLimit or the thread's read cut
    // it.
    ShownBody shownBody() const { return shownBody(m_fields.msg.body, m_fields.msg.bodyCut, bodyPrefixLimit); }
    // `body` up to its last line break opportunity within `limit` (between two graphemes when the second half of that
    // stretch has none), with an ellipsis. `cutByRead` says the text stops at `limit` because the read stopped there.
    static ShownBody shownBody(const QString& body, bool cutByRead, qsizetype limit);

    // The content block, by the first rule that applies. `decodes` answers whether the picture or sticker at a path
    // decodes; it is asked only for files that exist.
    ContentChoice content(const FileCheck& decodes) const;

    // The delivery mark of an outgoing message; nothing for incoming ones and below status 1.
    std::optional<DeliveryMark> deliveryMark() const;
    static std::optional<DeliveryMark> deliveryMark(const QString& platform, int status, bool outgoing);

    // The context menu: "React" when the channel takes reactions, ending in "Remove reaction" when one is stored;
    // "Forward as draft…" when there are targets. "Copy text" and "Delete (local copy)" are always there.
    bool offersReactions() const { return m_fields.canReact; }
    bool offersRemoveReaction() const { return m_fields.canReact && !m_fields.msg.reaction.isEmpty(); }
    bool offersForward() const { return !m_fields.forwardTargets.isEmpty(); }
    // They only fill the menu, so a bubble takes new ones over as it stands.
    void setForwardTargets(const QList<ContactRow>& targets) { m_fields.forwardTargets = targets; }

private:
    UnifiedBubbleFields m_fields;
    FileCheck m_fileExists;
    QString m_mediaType;
    bool m_outgoing = false;
    bool m_pathExists = false;
    bool m_hasImage = false;
    bool m_hasAudio = false;
};
