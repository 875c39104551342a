#pragma once

#include <QString>
#include <QWidget>

class QAbstractButton;

// The warning strip above the inbox list for a web-synced channel whose newest message is old: the channel, how long
// ago it last synced, and a Retry button. Which channels get a banner and what Retry does belong to the list pane.
class WebChannelStalenessBanner final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int bannerHeight = 32;

    // `newest`: ms since the epoch of the channel's newest message, 0 when it has none.
    WebChannelStalenessBanner(const QString& channel, qint64 newest, QWidget* parent = nullptr);

    QString channel() const { return m_channel; }
    qint64 newest() const { return m_newest; }
    void setNewest(qint64 newest);

    // The banner's sentence at the moment `nowMs`.
    static QString text(const QString& channel, qint64 newest, qint64 nowMs);

    QAbstractButton* retryButton() const { return m_retry; }
    // What the last retry shows: while busy the button reads "Retrying…" and is disabled; after it, `result` stands
    // beside the button (in red when `failed`).
    void setRetryState(bool busy, const QString& result, bool failed);
    QString retryResult() const { return m_result; }

signals:
    void retryRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_channel;
    qint64 m_newest;
    QWidget* m_text = nullptr;
    QWidget* m_resultLine = nullptr;
    QString m_result;
    bool m_failed = false;
    QAbstractButton* m_retry = nullptr;
};
