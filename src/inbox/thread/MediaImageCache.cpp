#include "inbox/thread/MediaImageCache.h"

#include "base/WorkerRead.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>

namespace {

QImage decodeToFit(const QString& path, const QSize& box)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(MediaImageCache::allocationLimitMb);
    QSize full = reader.size();
    // Rotated pictures are decoded in their stored orientation and turned afterwards.
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    const QSize fitBox = turned ? box.transposed() : box;
    if (full.isValid() && !full.isEmpty() && (full.width() > fitBox.width() || full.height() > fitBox.height()))
        reader.setScaledSize(full.scaled(fitBox, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull()) {
        qInfo().noquote() << "MediaImageCache.decode: cannot decode" << QFileInfo(path).fileName() << "-"
                          << reader.errorString();
        return {};
    }
    // Formats without scaled decoding give the whole picture.
    if (image.width() > box.width() || image.height() > box.height())
        image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
} // namespace

size_t qHash(const MediaImageCache::FileKey& key, size_t seed) noexcept
{
    return qHashMulti(seed, key.path, key.modified, key.fileSize);
}

size_t qHash(const MediaImageCache::Key& key, size_t seed) noexcept
{
    return qHashMulti(seed, key.file.path, key.file.modified, key.file.fileSize, key.box.width(), key.box.height());
}

MediaImageCache::MediaImageCache(QObject* parent)
    : QObject(parent)
    , m_images(defaultByteBudget)
{
}

MediaImageCache::Lookup MediaImageCache::lookup(const QString& path, const QSize& box)
{
    if (path.isEmpty() || box.isEmpty())
        return {};
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    const FileKey file { path, info.lastModified().toMSecsSinceEpoch(), info.size() };
    if (m_failed.contains(file))
        return {};
    const Key key { file, box };
    if (const QImage* image = m_images.object(key))
        return { State::Ready, *image };
    if (!m_pending.contains(key))
        startDecode(key);
    return { State::Pending, {} };
}

bool MediaImageCache::decodes(const QString& path, const QSize& box)
{
    return lookup(path, box).state != State::Unavailable;
}

void MediaImageCache::startDecode(const Key& key)
{
    m_pending.insert(key);
    runOnWorker(
        this, [path = key.file.path, size = key.box] { return decodeToFit(path, size); },
        [this, key](const QImage& image) { finishDecode(key, image); }, WorkerLane::Decoding);
}

void MediaImageCache::finishDecode(const Key& key, const QImage& image)
{
    m_pending.remove(key);
    if (image.isNull()) {
        if (!m_failed.contains(key.file)) {
            m_failed.insert(key.file);
            emit imageUnavailable(key.file.path);
        }
        return;
    }
    // Pictures are decoded to a box of a few hundred pixels, far below the budget.
    m_images.insert(key, new QImage(image), qMax<qint64>(1, image.sizeInBytes()));
    emit imageReady(key.file.path);
}
