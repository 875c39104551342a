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
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &AvatarCache::fileChanged);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &AvatarCache::folderChanged);
}

AvatarCache::Lookup AvatarCache::lookup(const QString& path, int pixelSize)
{
    if (path.isEmpty() || pixelSize < 1)
        return {};
    m_sizes[path].insert(pixelSize);
    const auto known = m_files.constFind(path);
    if (known == m_files.constEnd()) {
        startDecode(path, pixelSize);
        return { State::Pending, {} };
    }
    const FailKey& file = *known;
    if (m_failed.contains(file))
        return {};
    const Key key { path, file.modified, file.fileSize, pixelSize };
    const auto found = m_images.constFind(key);
    if (found != m_images.constEnd()) {
        touch(key);
        return { State::Ready, found->image };
    }
    startDecode(path, pixelSize);
    return { State::Pending, {} };
}

void AvatarCache::setByteBudget(qint64 bytes)
{
    m_byteBudget = bytes;
    trim();
}

void AvatarCache::startDecode(const QString& path, int pixelSize)
{
    if (m_pending.contains({ path, pixelSize }))
        return;
    m_pending.insert({ path, pixelSize });
    runOnWorker(
        this,
        [path, pixelSize] {
            const QFileInfo info(path);
            if (!info.isFile())
                return Probe { missingFile, 0, {} };
            return Probe { info.lastModified().toMSecsSinceEpoch(), info.size(), decodeAvatar(path, pixelSize) };
        },
        [this, path, pixelSize](const Probe& probe) { finishDecode(path, pixelSize, probe); }, WorkerLane::Decoding);
}

void AvatarCache::finishDecode(const QString& path, int pixelSize, const Probe& probe)
{
    m_pending.remove({ path, pixelSize });
    if (m_readAgain.remove({ path, pixelSize }))
        startDecode(path, pixelSize);
    const bool exists = probe.modified != missingFile;
    const FailKey file { path, probe.modified, probe.fileSize };
    m_files.insert(path, file);
    watch(path, exists);
    if (probe.image.isNull()) {
        markUnavailable(file);
        return;
    }
    m_failed.remove(file);
    const Key key { path, file.modified, file.fileSize, pixelSize };
    if (m_images.contains(key))
        return;
    m_order.push_back(key);
    m_images.insert(key, Entry { probe.image, std::prev(m_order.end()) });
    m_bytes += probe.image.sizeInBytes();
    trim();
    emit imageReady(key.path, key.pixelSize);
}

void AvatarCache::watch(const QString& path, bool exists)
{
    // The folder tells of a file that appears, or is replaced by a rename; the file itself of a rewrite in place.
    const QString folder = QFileInfo(path).absolutePath();
    if (!m_watchedFolders.contains(folder) && m_watcher.addPath(folder))
        m_watchedFolders.insert(folder);
    if (exists && !m_watchedFiles.contains(path) && m_watcher.addPath(path))
        m_watchedFiles.insert(path);
}

void AvatarCache::fileChanged(const QString& path)
{
    // A file removed or renamed over is no longer watched; the next read watches it again.
    if (!m_watcher.files().contains(path))
        m_watchedFiles.remove(path);
    // The picture shown stays until the new one is read; imageReady then brings it.
    if (!m_files.contains(path))
        return;
    for (const int pixelSize : m_sizes.value(path))
        readAgain(path, pixelSize);
}

void AvatarCache::folderChanged(const QString& folder)
{
    // Files that exist have watches of their own: only the missing ones may have appeared.
    for (auto it = m_files.cbegin(); it != m_files.cend(); ++it) {
        if (it->modified == missingFile && QFileInfo(it.key()).absolutePath() == folder) {
            for (const int pixelSize : m_sizes.value(it.key()))
                readAgain(it.key(), pixelSize);
        }
    }
}

void AvatarCache::readAgain(const QString& path, int pixelSize)
{
    // A read under way may have seen the file before the change: it is read once more when it lands.
    if (m_pending.contains({ path, pixelSize }))
        m_readAgain.insert({ path, pixelSize });
    else
        startDecode(path, pixelSize);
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
