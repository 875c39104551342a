#include "inbox/thread/MediaBubbleModel.h"

MediaBubbleModel MediaBubbleModel::document(const QString& title, const std::optional<QString>& path, bool isOut,
                                            const std::optional<MediaDownloadStatus>& status)
{
    MediaBubbleModel card;
    card.m_symbol = QStringLiteral("doc.fill");
    card.m_title = title.isEmpty() ? QStringLiteral("Document") : title;
    card.m_path = path;
    card.m_isOut = isOut;
    card.m_status = status;
    return card;
}

MediaBubbleModel MediaBubbleModel::mediaFile(const QString& title, const QString& kind, const QString& systemImage,
                                             const std::optional<QString>& path, bool isOut,
                                             const std::optional<MediaDownloadStatus>& status)
{
    MediaBubbleModel card;
    card.m_symbol = systemImage;
    card.m_title = title.isEmpty() ? kind : title;
    card.m_path = path;
    card.m_isOut = isOut;
    card.m_status = status;
    return card;
}

MediaBubbleModel MediaBubbleModel::missingMedia(const QString& title, const QString& systemImage, bool isOut,
                                                const std::optional<MediaDownloadStatus>& status)
{
    MediaBubbleModel card;
    card.m_symbol = systemImage;
    card.m_symbolSize = 17;
    card.m_title = title.isEmpty() ? QStringLiteral("Media") : title;
    card.m_isOut = isOut;
    card.m_opensFile = false;
    card.m_status = status;
    return card;
}

MediaBubbleModel::Action MediaBubbleModel::action() const
{
    if (downloaded())
        return Action::Open;
    if (m_status && m_status->state == MediaDownloadStatus::State::Downloading)
        return Action::None;
    return Action::Download;
}

QString MediaBubbleModel::buttonLabel() const
{
    switch (action()) {
    case Action::Open:
        return QStringLiteral("Open");
    case Action::Download:
        return QStringLiteral("Download");
    case Action::None:
        break;
    }
    return QStringLiteral("Fetching");
}

MediaBubbleModel::StatusTone MediaBubbleModel::statusTone() const
{
    if (!m_status)
        return StatusTone::Plain;
    return m_status->state == MediaDownloadStatus::State::Downloading ? StatusTone::Fetching : StatusTone::Failed;
}

QString MediaBubbleModel::statusText() const
{
    switch (statusTone()) {
    case StatusTone::Fetching:
        return fetchingText;
    case StatusTone::Failed:
        return m_status->reason;
    case StatusTone::Plain:
        break;
    }
    return downloaded() ? QStringLiteral("Downloaded") : QStringLiteral("Not downloaded");
}
