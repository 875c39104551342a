#include "TestRegistry.h"
#include "base/WorkerRead.h"
#include "inbox/thread/MediaImageCache.h"

#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
bool writePicture(const QString& path, const QSize& size, const char* format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image.save(path, format);
}

quint32 crc32(const QByteArray& data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Looks up until the decode has landed.
MediaImageCache::Lookup settled(MediaImageCache& cache, const QString& path, const QSize& box)
{
    MediaImageCache::Lookup found = cache.lookup(path, box);
    for (int round = 0; round < 200 && found.state == MediaImageCache::State::Pending; ++round) {
        waitForWorkers();
        QCoreApplication::processEvents();
        found = cache.lookup(path, box);
    }
    return found;
}
} // namespace

class TestMediaImageCache final : public QObject
{
    Q_OBJECT

private slots:
    void decodesAtTheShownSizeOffTheGuiThread_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QSize>("decoded");

        QTest::newRow("wide photo") << QSize(2000, 1000) << QSize(260, 260) << QSize(260, 130);
        QTest::newRow("tall photo on a 2x screen") << QSize(900, 1800) << QSize(520, 520) << QSize(260, 520);
        QTest::newRow("small picture keeps its size") << QSize(100, 50) << QSize(260, 260) << QSize(100, 50);
    }

    void decodesAtTheShownSizeOffTheGuiThread()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, box);
        QFETCH(QSize, decoded);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("photo.jpg"));
        QVERIFY(writePicture(path, picture, "JPG"));

        MediaImageCache cache;
        QSignalSpy ready(&cache, &MediaImageCache::imageReady);
        // The first lookup never decodes on the calling thread.
        QCOMPARE(cache.lookup(path, box).state, MediaImageCache::State::Pending);
        QVERIFY(ready.wait(TestWait::timeoutMs));
        const MediaImageCache::Lookup found = cache.lookup(path, box);
        QCOMPARE(found.state, MediaImageCache::State::Ready);
        QCOMPARE(found.image.size(), decoded);
        QCOMPARE(ready.count(), 1);
    }

    void decodesAgainAfterTheFileChanges()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sticker.png"));
        QVERIFY(writePicture(path, QSize(400, 400), "PNG"));
        MediaImageCache cache;
        const QSize box(160, 160);
        QCOMPARE(settled(cache, path, box).image.size(), QSize(160, 160));

        QVERIFY(writePicture(path, QSize(400, 200), "PNG"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
        file.close();
        QCOMPARE(cache.lookup(path, box).state, MediaImageCache::State::Pending);
        QCOMPARE(settled(cache, path, box).image.size(), QSize(160, 80));

        QVERIFY(QFile::remove(path));
        QCOMPARE(cache.lookup(path, box).state, MediaImageCache::State::Unavailable);
    }

    void undecodableFileIsReportedOnce()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("broken.jpg"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("\xFF\xD8\xFF\xE0 this is not a picture");
        }
        MediaImageCache cache;
        QSignalSpy unavailable(&cache, &MediaImageCache::imageUnavailable);
        QVERIFY(cache.decodes(path, QSize(260, 260)));
        QVERIFY(unavailable.wait(TestWait::timeoutMs));
        QVERIFY(!cache.decodes(path, QSize(260, 260)));
        QCOMPARE(cache.lookup(path, QSize(100, 100)).state, MediaImageCache::State::Unavailable);
        QCoreApplication::processEvents();
        QCOMPARE(unavailable.count(), 1);
    }

    void refusesPicturesThatClaimHugeSizes()
    {
        // A PNG header that claims 30000 x 30000 pixels: decoding it would need gigabytes.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bomb.png"));
        QImage small(8, 8, QImage::Format_RGB32);
        small.fill(Qt::red);
        QVERIFY(small.save(path, "PNG"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        const QByteArray huge = QByteArray::fromHex("00007530");
        bytes.replace(16, 4, huge);
        bytes.replace(20, 4, huge);
        // The header chunk's checksum, so the file is a well-formed picture that merely claims to be huge.
        const quint32 crc = crc32(bytes.mid(12, 17));
        const char crcBytes[] = { char(crc >> 24), char(crc >> 16), char(crc >> 8), char(crc) };
        bytes.replace(29, 4, QByteArray(crcBytes, 4));
        QVERIFY(file.seek(0));
        file.write(bytes);
        file.close();

        MediaImageCache cache;
        QCOMPARE(settled(cache, path, QSize(260, 260)).state, MediaImageCache::State::Unavailable);
    }
};

PAVONET_TEST_CLASS(TestMediaImageCache)
#include "TestMediaImageCache.moc"
