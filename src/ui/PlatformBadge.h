#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

// The square logo badge of a messaging channel (see PlatformStyle): the WhatsApp logo image, a white symbol or
// text on the brand colour, or the fallback label on the muted colour.
class PlatformBadge final : public QWidget
{
    Q_OBJECT

public:
    PlatformBadge(const QString& platform, qreal size, QWidget* parent = nullptr);

    QString platform() const { return m_platform; }
    qreal badgeSize() const { return m_size; }

    QSize sizeHint() const override;

    // A PNG image among the application's images (":/images/<name>.png"), or a null pixmap. Successful loads are
    // kept for the rest of the run; a missing or unreadable image is looked for again on the next call. GUI thread.
    static QPixmap logo(const QString& name);
    // The badge drawn into an image, for places that take an icon rather than a widget (menu and picker items), at
    // the device pixel ratio of `screenOf`.
    static QPixmap pixmap(const QString& platform, qreal size, const QWidget* screenOf);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_platform;
    qreal m_size;
};
