#pragma once

#include "inbox/thread/MediaBubbleModel.h"

#include <QWidget>

class FileOpener;
class MediaStatusLine;
class QAbstractButton;
class QLabel;

// A media card: a document, a video or GIF, or a picture, sticker or voice message that is not on disk. An icon, the
// title (two lines at most), the status line and one button: "Open" hands the file to the opener, "Download" asks
// for the media again (downloadRequested), "Fetching" is disabled. 360 wide, or the width the thread leaves.
class MediaBubble final : public QWidget
{
    Q_OBJECT

public:
    // `maxWidth` narrows the card in a narrow thread; `opener` may be null (Open does nothing).
    MediaBubble(const MediaBubbleModel& card, int maxWidth, FileOpener* opener, QWidget* parent = nullptr);

    static constexpr int maximumWidth = 360;

    const MediaBubbleModel& card() const { return m_card; }
    QString titleText() const;
    QAbstractButton* actionButton() const { return m_button; }
    MediaStatusLine* statusLine() const { return m_status; }

signals:
    void downloadRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void act();

    MediaBubbleModel m_card;
    FileOpener* m_opener;
    QLabel* m_title;
    MediaStatusLine* m_status;
    QAbstractButton* m_button;
};
