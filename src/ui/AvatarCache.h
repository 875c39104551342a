#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>

#include <list>

// Contact pictures decoded at the size they are shown, away from the GUI thread. A lookup never blocks: it returns
// the picture when it is ready, starts a decode when it is not, and signals imageReady when the decode lands so the
// view can repaint. Entries are keyed by path, the file's modification time and length, and pixel size, so a
// rewritten file is decoded again; a missing or undecodable file is remembered for its modification time and reported
// once, so painting a list of contacts without pictures costs one file status check per avatar and nothing more.
//
// Lives on the GUI thread; only the decoding runs elsewhere. It uses no widgets.
class AvatarCache final : public QObject
{
    Q_OBJECT

public:
    enum class State {
        Ready, // `image` holds the picture
        Pending, // a decode is running; imageReady or imageUnavailable follows
        Unavailable, // no picture: empty path, missing file or a file that does not decode
    };

    struct Lookup
    {
        State state = State::Unavailable;
        QImage image;
    };

    // Decoded pictures above this many bytes in total are dropped, least recently used first.
    static constexpr qint64 defaultByteBudget = 48LL * 1024 * 1024;

    explicit AvatarCache(QObject* parent = nullptr);

    // The process-wide cache the avatars use unless they are given another one. GUI thread only; it lives as long as
    // the application object.
    static AvatarCache* shared();

    // The picture at `path` as a circle-ready square of `pixelSize` device pixels: scaled to fill the square keeping
    // its aspect ratio, the overflow cut off evenly on both sides.
    Lookup lookup(const QString& path, int pixelSize);

    void setByteBudget(qint64 bytes);

signals:
    void imageReady(const QString& path, int pixelSize);
    // Once per path and modification time: the file is missing or does not decode.
    void imageUnavailable(const QString& path);

private:
    struct Key
    {
        QString path;
        qint64 modified = 0; // ms since the epoch; -1 for a missing file
        qint64 fileSize = 0; // with the time, tells a rewritten file from the old one
        int pixelSize = 0;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& key, size_t seed) noexcept;

    struct FailKey
    {
        QString path;
        qint64 modified = 0;
        qint64 fileSize = 0;
        bool operator==(const FailKey&) const = default;
    };
    friend size_t qHash(const FailKey& key, size_t seed) noexcept;

    void startDecode(const Key& key);
    void finishDecode(const Key& key, const QImage& image);
    void markUnavailable(const FailKey& key);
    void touch(const Key& key);
    void trim();

    qint64 m_byteBudget = defaultByteBudget;
    qint64 m_bytes = 0;
    struct Entry
    {
        QImage image;
        std::list<Key>::iterator order;
    };
    QHash<Key, Entry> m_images;
    std::list<Key> m_order; // least recently used first
    QSet<Key> m_pending;
    QSet<FailKey> m_failed;
};
