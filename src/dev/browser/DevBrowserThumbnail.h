#pragma once

#include <QImage>
#include <QWidget>

// The page's picture scaled to fill a fixed thumbnail (aspect kept, overflow cut, centred), or a globe and "No frame".
class DevBrowserThumbnail final : public QWidget
{
    Q_OBJECT

public:
    explicit DevBrowserThumbnail(QWidget* parent = nullptr);
    void setImage(const QImage& image);
    bool hasImage() const { return !m_image.isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image; // shares the controller's frame; no copy of the pixels
};
