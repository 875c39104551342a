#include "ui/AvatarCache.h"

#include "base/WorkerRead.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImageReader>
#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcAvatarCache, "pavonet.inbox.avatars")

namespace {
// Contact pictures are small; a file that claims to be huge is not decoded.
constexpr int allocationLimitMb = 64;
constexpr qint64 missingFile = -1;

QImage decodeAvatar(const QString& path, int pixelSize)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(allocationLimitMb);
    const QSize full = reader.size();
    if (full.isValid() && !full.isEmpty()) {
        // Scale so the shorter side fills the square, then keep the centred square.
        const QSize scaled = full.scaled(pixelSize, pixelSize, Qt::KeepAspectRatioByExpanding);
        reader.setScaledSize(scaled);
        reader.setScaledClipRect(
            QRect((scaled.width() - pixelSize) / 2, (scaled.height() - pixelSize) / 2, pixelSize, pixelSize));
    }
    QImage image = reader.read();
    if (image.isNull()) {
        qCDebug(lcAvatarCache) << "cannot decode" << path << reader.errorString();
        return {};
    }
    // Readers without scaled decoding return the full picture; bring it to the square here.
    if (image.size() != QSize(pixelSize, pixelSize)) {
        const QImage filled
            = image.scaled(pixelSize, pixelSize, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        image = filled.copy((filled.width() - pixelSize) / 2, (filled.height() - pixelSize) / 2, pixelSize, pixelSize);
    }
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
} // namespace

size_t qHash(const AvatarCache::Key& key, size_t seed) noexcept
{
    return qHashMulti(seed, key.path, key.modified, key.fileSize, key.pixelSize);
}

size_t qHash(const AvatarCache::FailKey& key, size_t seed) noexcept
{
    return qHashMulti(seed, key.path, key.modified, key.fileSize);
}

AvatarCache::AvatarCache(QObject* parent)
    : QObject(parent)
{
}

AvatarCache* AvatarCache::shared()
{
    static QPointer<AvatarCache> cache;
    if (!cache)
        cache = new AvatarCache(QCoreApplication::instance());
    return cache;
}

AvatarCache::Lookup AvatarCache::lookup(const QString& path, int pixelSize)
{
    if (path.isEmpty() || pixelSize < 1)
        return {};
    const QFileInfo info(path);
    const bool exists = info.isFile();
    const FailKey file { path, exists ? info.lastModified().toMSecsSinceEpoch() : missingFile,
                         exists ? info.size() : 0 };
    if (m_failed.contains(file))
        return {};
    if (!exists) {
        markUnavailable(file);
        return {};
    }
    const Key key { path, file.modified, file.fileSize, pixelSize };
    const auto found = m_images.constFind(key);
    if (found != m_images.constEnd()) {
        touch(key);
        return { State::Ready, found->image };
    }
    if (!m_pending.contains(key))
        startDecode(key);
    return { State::Pending, {} };
}

void AvatarCache::setByteBudget(qint64 bytes)
{
    m_byteBudget = bytes;
    trim();
}

void AvatarCache::startDecode(const Key& key)
{
    m_pending.insert(key);
    runOnWorker(
        this, [path = key.path, size = key.pixelSize] { return decodeAvatar(path, size); },
        [this, key](const QImage& image) { finishDecode(key, image); }, WorkerLane::Decoding);
}

void AvatarCache::finishDecode(const Key& key, const QImage& image)
{
    m_pending.remove(key);
    if (image.isNull()) {
        markUnavailable(FailKey { key.path, key.modified, key.fileSize });
        return;
    }
    m_order.push_back(key);
    m_images.insert(key, Entry { image, std::prev(m_order.end()) });
    m_bytes += image.sizeInBytes();
    trim();
    emit imageReady(key.path, key.pixelSize);
}

void AvatarCache::markUnavailable(const FailKey& key)
{
    if (m_failed.contains(key))
        return;
    m_failed.insert(key);
    const QString path = key.path;
    // Lookups run while painting; the report waits for the event loop.
    QMetaObject::invokeMethod(
        this, [this, path] { emit imageUnavailable(path); }, Qt::QueuedConnection);
}

void AvatarCache::touch(const Key& key)
{
    auto& entry = m_images[key];
    m_order.splice(m_order.end(), m_order, entry.order);
}

void AvatarCache::trim()
{
    // The newest picture always stays, however large the budget.
    while (m_bytes > m_byteBudget && m_order.size() > 1) {
        const Key oldest = m_order.front();
        m_order.pop_front();
        m_bytes -= m_images.value(oldest).image.sizeInBytes();
        m_images.remove(oldest);
    }
}
