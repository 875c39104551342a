#pragma once

#include <QString>

// Where the download of a message's media file stands: under way, or failed with a reason the thread pane shows.
// No value at all means nothing is pending or the file arrived.
struct MediaDownloadStatus
{
    enum class State { Downloading, Failed };

    State state = State::Downloading;
    // Empty while downloading.
    QString reason;

    static MediaDownloadStatus downloading() { return {}; }
    static MediaDownloadStatus failed(const QString& reason) { return { State::Failed, reason }; }

    bool operator==(const MediaDownloadStatus&) const = default;
};
