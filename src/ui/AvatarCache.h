#pragma once

#include <QFileSystemWatcher>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>

#include <list>

// Contact pictures decoded at the size they are shown, away from the GUI thread. A lookup never blocks and never
// touches the disk: it returns the picture when it is ready, starts a decode when it is not, and signals imageReady
// when the decode lands so the view can repaint. The file's status is read on the worker with the decode, and a
// watcher on the file and its folder tells when to read it again; entries are keyed by path, the file's modification
// time and length, and pixel size, so a rewritten file is decoded again and announced with imageReady. A missing or
// undecodable file is remembered for its modification time and reported once.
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

    // What the worker read of one file: its status, and the picture when it exists and decodes.
    struct Probe
    {
        qint64 modified = 0;
        qint64 fileSize = 0;
        QImage image;
    };

    void startDecode(const QString& path, int pixelSize);
    void finishDecode(const QString& path, int pixelSize, const Probe& probe);
    void watch(const QString& path, bool exists);
    // The file or its folder changed: its status is read again, with the pictures of every size asked for.
    void fileChanged(const QString& path);
    void folderChanged(const QString& folder);
    void readAgain(const QString& path, int pixelSize);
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
    // The last status read of each file; a path missing here is read on the worker by its next lookup.
    QHash<QString, FailKey> m_files;
    QHash<QString, QSet<int>> m_sizes; // the pixel sizes asked for, per path
    QSet<QPair<QString, int>> m_pending;
    QSet<QPair<QString, int>> m_readAgain;
    QSet<FailKey> m_failed;
    QFileSystemWatcher m_watcher;
    QSet<QString> m_watchedFiles;
    QSet<QString> m_watchedFolders;
};
