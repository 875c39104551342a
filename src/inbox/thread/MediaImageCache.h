#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>

// Pictures and stickers of the thread, decoded at the size they are shown and away from the GUI thread. A lookup
// never blocks: it gives the picture when it is ready, else starts decoding it and says so; imageReady or
// imageUnavailable follows. Entries are keyed by path, the file's modification time and length, and the box the
// picture must fit, so a file rewritten on disk is decoded again, and a file that arrives or goes is noticed on the
// next lookup. A file that does not decode is remembered for its modification time and reported once. A decode
// never allocates more than allocationLimitMb, whatever the file claims. GUI thread; only decoding runs elsewhere.
class MediaImageCache final : public QObject
{
    Q_OBJECT

public:
    enum class State {
        Ready, // image holds the picture
        Pending, // decoding; imageReady or imageUnavailable follows
        Unavailable, // no file, or a file that does not decode
    };

    struct Lookup
    {
        State state = State::Unavailable;
        QImage image;
    };

    static constexpr int allocationLimitMb = 128;
    // Decoded pictures kept, in bytes; the least recently used go first.
    static constexpr qint64 defaultByteBudget = 96LL * 1024 * 1024;

    explicit MediaImageCache(QObject* parent = nullptr);

    // The picture at `path`, scaled down (keeping its aspect ratio) to fit inside `box` device pixels; a smaller
    // picture keeps its size.
    Lookup lookup(const QString& path, const QSize& box);
    // Whether the file at `path` decodes, as far as known: a picture still being decoded counts as decoding.
    bool decodes(const QString& path, const QSize& box);

signals:
    void imageReady(const QString& path);
    // Once per path and modification time.
    void imageUnavailable(const QString& path);

private:
    struct FileKey
    {
        QString path;
        qint64 modified = 0;
        qint64 fileSize = 0;
        bool operator==(const FileKey&) const = default;
    };
    struct Key
    {
        FileKey file;
        QSize box;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const FileKey& key, size_t seed) noexcept;
    friend size_t qHash(const Key& key, size_t seed) noexcept;

    void startDecode(const Key& key);
    void finishDecode(const Key& key, const QImage& image);

    QCache<Key, QImage> m_images;
    QSet<Key> m_pending;
    QSet<FileKey> m_failed;
};
