#pragma once

#include "platform/Appearance.h"
#include "ui/AvatarCache.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

class QPainter;

// What one avatar draws: the contact's name (initial and tile colour come from it), its picture file or empty, and
// the channel whose mark sits on the bottom-right corner, or empty for no mark.
struct AvatarContent
{
    QString name;
    QString avatarPath;
    QString channel;
};

// A circular contact avatar of a given diameter: the picture at avatarPath when it exists and decodes, otherwise the
// name's initial in white on its tile colour; with a channel, a ChannelMark of 0.42 times the diameter over the
// bottom-right corner, one unit right and down. Pictures come from the AvatarCache set (the tile alone while none is
// set); the avatar repaints when its picture has been decoded.
class ContactAvatar final : public QWidget
{
    Q_OBJECT

public:
    ContactAvatar(const QString& name, qreal size, const QString& avatarPath, const QString& channel,
                  QWidget* parent = nullptr);

    QString name() const { return m_content.name; }
    QString avatarPath() const { return m_content.avatarPath; }
    QString channel() const { return m_content.channel; }
    qreal avatarSize() const { return m_size; }

    void setContact(const QString& name, const QString& avatarPath, const QString& channel);
    void setAvatarCache(AvatarCache* cache);

    // The initial and tile colour of this avatar's name.
    QString initial() const;
    QColor tileColor() const;
    // The decoded picture, null while it is being decoded or when there is none.
    QImage image() const;

    // The diameter plus two units, the room the channel mark's offset and ring need; the circle sits at the top left.
    QSize sizeHint() const override;

    // Draws an avatar whose circle fills `square` (the channel mark overhangs it by one unit), for delegates and
    // other painted views. `cache` may be null: the tile is drawn. A picture that is still being decoded draws the
    // tile now; the caller repaints on the cache's imageReady.
    static void paint(QPainter& painter, const QRectF& square, const AvatarContent& content, Appearance appearance,
                      AvatarCache* cache);
    // The size the avatar's picture is decoded at for a diameter on a device pixel ratio.
    static int pixelSizeFor(qreal diameter, qreal devicePixelRatio);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void connectCache();

    AvatarContent m_content;
    qreal m_size;
    QPointer<AvatarCache> m_cache;
};
