#pragma once

#include <QImage>
#include <QWidget>

// A text drawn as a square QR code of `size` pixels: the modules enlarged without smoothing on white, the quiet zone
// kept, clipped to corners of radius 8; a grey square at 20 % when the text cannot be encoded. The image is made once
// per payload, not on every paint.
class QRCodeView final : public QWidget
{
    Q_OBJECT

public:
    QRCodeView(const QString& payload, int size, QWidget* parent = nullptr);

    QString payload() const { return m_payload; }
    void setPayload(const QString& payload);
    // The image being shown; null while the placeholder is.
    const QImage& image() const { return m_image; }

    // The code as a `side` × `side` image with its four-module quiet zone, or a null image.
    static QImage makeImage(const QString& text, int side);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_payload;
    int m_size;
    QImage m_image;
};
