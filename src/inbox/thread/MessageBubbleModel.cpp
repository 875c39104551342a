#include "inbox/thread/MessageBubbleModel.h"

#include "db/WAName.h"
#include "inbox/thread/ThreadBuilder.h"

#include <QFileInfo>
#include <QTextBoundaryFinder>

#include <algorithm>

MessageBubbleModel::MessageBubbleModel(UnifiedBubbleFields fields, FileCheck fileExists)
    : m_fields(std::move(fields))
    , m_fileExists(std::move(fileExists))
{
    if (!m_fileExists)
        m_fileExists = [](const QString& path) { return !path.isEmpty() && QFileInfo::exists(path); };
    m_mediaType = ThreadBuilder::mediaType(m_fields.msg);
    m_outgoing = ThreadBuilder::isOutgoing(m_fields.msg);
    m_pathExists = m_fields.msg.mediaPath && m_fileExists(*m_fields.msg.mediaPath);
    m_hasImage = m_mediaType == QLatin1String("image") && m_pathExists;
    m_hasAudio = m_mediaType == QLatin1String("audio") && m_pathExists;
}

std::optional<QString> MessageBubbleModel::senderLabel() const
{
    if (!m_fields.isGroup || m_outgoing || m_fields.grouped || m_fields.msg.sender.isEmpty())
        return std::nullopt;
    return WAName::pretty(m_fields.msg.sender);
}

QString MessageBubbleModel::mediaTitle() const
{
    return ThreadBuilder::mediaTitle(m_fields.msg);
}

QString MessageBubbleModel::readableText() const
{
    if (m_hasAudio)
        return ThreadBuilder::collapseWhitespace(m_fields.msg.audioTranscript.value_or(QString()));
    return ThreadBuilder::collapseWhitespace(m_fields.msg.body);
}

bool MessageBubbleModel::hasReadableText() const
{
    if (m_hasAudio && !m_fields.msg.audioTranscript)
        return false;
    const QString& text = m_hasAudio ? *m_fields.msg.audioTranscript : m_fields.msg.body;
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return !c.isSpace(); });
}

MessageBubbleModel::ShownBody MessageBubbleModel::shownBody(const QString& body, bool cutByRead, qsizetype limit)
{
    if (!cutByRead && body.size() <= limit)
        return { body, false };
    const qsizetype end = qMin(limit, body.size());
    // One character past the end tells whether a line may break there; a text the read cut has none to look at.
    const QString head = body.left(end + 1);
    const bool endKnown = head.size() > end;
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, head);
    lines.setPosition(end);
    qsizetype cut = endKnown && lines.isAtBoundary() ? end : lines.toPreviousBoundary();
    if (cut < end / 2) {
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, head);
        graphemes.setPosition(end);
        cut = qMax<qsizetype>(0, endKnown && graphemes.isAtBoundary() ? end : graphemes.toPreviousBoundary());
    }
    QString text = body.left(cut);
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return { text + QChar(0x2026), true };
}

MessageBubbleModel::ContentChoice MessageBubbleModel::content(const FileCheck& decodes) const
{
    const std::optional<QString> existingPath = m_pathExists ? m_fields.msg.mediaPath : std::nullopt;
    if (m_hasAudio)
        return { Content::Audio, {}, {}, {}, existingPath };
    if (m_hasImage && decodes(*existingPath))
        return { Content::Picture, {}, {}, {}, existingPath };
    if (m_mediaType == QLatin1String("document"))
        return { Content::Document, mediaTitle(), {}, QStringLiteral("doc.fill"), existingPath };
    if (m_mediaType == QLatin1String("video"))
        return { Content::MediaFile, mediaTitle(), QStringLiteral("Video"), QStringLiteral("play.rectangle"),
                 existingPath };
    if (m_mediaType == QLatin1String("gif"))
        return { Content::MediaFile, mediaTitle(), QStringLiteral("GIF"), QStringLiteral("play.square.stack"),
                 existingPath };
    if (m_mediaType == QLatin1String("sticker")) {
        if (existingPath && decodes(*existingPath))
            return { Content::Sticker, {}, {}, {}, existingPath };
        return { Content::MissingMedia, mediaTitle(), {}, QStringLiteral("face.smiling"), std::nullopt };
    }
    if (m_mediaType == QLatin1String("audio"))
        return { Content::MissingMedia, mediaTitle(), {}, QStringLiteral("waveform"), std::nullopt };
    if (m_mediaType == QLatin1String("image"))
        return { Content::MissingMedia, mediaTitle(), {}, QStringLiteral("photo"), std::nullopt };
    return { Content::Text, {}, {}, {}, std::nullopt };
}

std::optional<MessageBubbleModel::DeliveryMark> MessageBubbleModel::deliveryMark() const
{
    return deliveryMark(m_fields.msg.platform, m_fields.msg.status, m_outgoing);
}

std::optional<MessageBubbleModel::DeliveryMark> MessageBubbleModel::deliveryMark(const QString& platform, int status,
                                                                                 bool outgoing)
{
    if (!outgoing || status < 1)
        return std::nullopt;
    const QString channel = platform.toUpper();
    if (channel == QLatin1String("WHATSAPP")) {
        if (status <= 2)
            return DeliveryMark { QStringLiteral("checkmark"), {}, MarkTone::Muted, QStringLiteral("Sent") };
        if (status == 3)
            return DeliveryMark {
                QStringLiteral("checkmark.circle.fill"), {}, MarkTone::Muted, QStringLiteral("Delivered")
            };
        return DeliveryMark { QStringLiteral("checkmark.circle.fill"), {}, MarkTone::Read, QStringLiteral("Read") };
    }
    if (channel == QLatin1String("LINKEDIN") || channel == QLatin1String("INSTAGRAM")
        || channel == QLatin1String("MESSENGER"))
        return DeliveryMark { {}, QStringLiteral("Placed"), MarkTone::Muted, QStringLiteral("Placed in browser") };
    return DeliveryMark { {}, QStringLiteral("Sent"), MarkTone::Muted, QStringLiteral("Sent") };
}
