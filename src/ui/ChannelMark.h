#pragma once

#include "platform/Appearance.h"

#include <QImage>
#include <QString>
#include <QWidget>

class QPainter;

// The small round channel mark on an avatar's corner: the monochrome WhatsApp logo for WhatsApp, the channel's symbol
// for every other channel (and for WhatsApp while the logo cannot be loaded), on a panel-coloured disc with a ring
// in the background colour. The channel is free text, as PlatformStyle reads it.
class ChannelMark final : public QWidget
{
    Q_OBJECT

public:
    ChannelMark(const QString& channel, qreal size, QWidget* parent = nullptr);

    QString channel() const { return m_channel; }
    qreal markSize() const { return m_size; }
    void setChannel(const QString& channel);

    QSize sizeHint() const override;

    // The symbol name of the channel's mark (also what WhatsApp falls back to).
    static QString symbol(const QString& channel);
    // The monochrome logo ":/images/<name>.png" as an alpha mask to be tinted, or a null image. Loaded logos are
    // kept for the rest of the run; a missing or undecodable one is looked for again on the next call. GUI thread.
    static QImage mono(const QString& name);
    // Draws the mark filling `square`, for delegates and other painted views.
    static void paint(QPainter& painter, const QRectF& square, const QString& channel, Appearance appearance);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_channel;
    qreal m_size;
};
