#pragma once

#include "inbox/thread/MediaBubbleModel.h"

#include <QWidget>

class QLabel;

// The one line under a media card's title: a spinner and "Fetching from WhatsApp..." while the engine fetches the
// file, the failure's message (two lines at most) when it failed, else "Downloaded" or "Not downloaded".
class MediaStatusLine final : public QWidget
{
    Q_OBJECT

public:
    MediaStatusLine(const MediaBubbleModel& card, int maxWidth, QWidget* parent = nullptr);

    QString text() const;
    bool showsSpinner() const { return m_spinner != nullptr; }

private:
    QWidget* m_spinner = nullptr;
    QLabel* m_label;
};
