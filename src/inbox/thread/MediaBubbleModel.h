#pragma once

#include "engines/MediaDownloadStatus.h"

#include <QString>

#include <optional>

// What a media card shows: a document, a video or GIF, or a picture, sticker or voice message whose file is not on
// disk. A file on disk offers "Open"; otherwise "Download", or a disabled "Fetching" while the engine fetches it.
// The status line says where the download stands. Pure.
class MediaBubbleModel final
{
public:
    enum class Action { Open, Download, None };
    enum class StatusTone {
        Plain, // "Downloaded" / "Not downloaded"
        Fetching, // with a spinner
        Failed, // the failure's message, two lines at most
    };

    static constexpr QLatin1String fetchingText { "Fetching from WhatsApp..." };

    // `path` is the file's path only when the file is on disk.
    static MediaBubbleModel document(const QString& title, const std::optional<QString>& path, bool isOut,
                                     const std::optional<MediaDownloadStatus>& status);
    static MediaBubbleModel mediaFile(const QString& title, const QString& kind, const QString& systemImage,
                                      const std::optional<QString>& path, bool isOut,
                                      const std::optional<MediaDownloadStatus>& status);
    static MediaBubbleModel missingMedia(const QString& title, const QString& systemImage, bool isOut,
                                         const std::optional<MediaDownloadStatus>& status);

    QString symbol() const { return m_symbol; }
    qreal symbolSize() const { return m_symbolSize; }
    QString title() const { return m_title; }
    const std::optional<QString>& path() const { return m_path; }
    bool isOut() const { return m_isOut; }
    bool downloaded() const { return m_path.has_value() && m_opensFile; }

    QString buttonLabel() const;
    bool buttonEnabled() const { return action() != Action::None; }
    Action action() const;

    StatusTone statusTone() const;
    QString statusText() const;
    bool showsSpinner() const { return statusTone() == StatusTone::Fetching; }

private:
    MediaBubbleModel() = default;

    QString m_symbol;
    qreal m_symbolSize = 18;
    QString m_title;
    std::optional<QString> m_path;
    bool m_isOut = false;
    // A missing-media card never opens a file.
    bool m_opensFile = true;
    std::optional<MediaDownloadStatus> m_status;
};
