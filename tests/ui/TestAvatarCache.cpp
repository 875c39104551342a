#include "ui/AvatarCache.h"

#include "TestRegistry.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace TestAvatarCacheFile {
namespace {
using namespace Qt::StringLiterals;

// A wide picture of three vertical bands: red | green (the middle half) | blue.
QImage bands(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 4, height, Qt::red);
    painter.fillRect(width / 4, 0, width / 2, height, Qt::green);
    painter.fillRect(width * 3 / 4, 0, width - width * 3 / 4, height, Qt::blue);
    return image;
}

QImage filled(const QColor& color)
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

void writePicture(const QString& path, const QImage& image, const QDateTime& modified)
{
    QVERIFY(image.save(path, "PNG"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

// Waits for the picture and returns it.
QImage decoded(AvatarCache& cache, const QString& path, int pixelSize)
{
    AvatarCache::Lookup lookup = cache.lookup(path, pixelSize);
    if (lookup.state == AvatarCache::State::Pending) {
        QSignalSpy ready(&cache, &AvatarCache::imageReady);
        if (!ready.wait(TestWait::timeoutMs))
            return {};
        lookup = cache.lookup(path, pixelSize);
    }
    return lookup.state == AvatarCache::State::Ready ? lookup.image : QImage();
}

bool near(QRgb pixel, const QColor& color)
{
    return qAbs(qRed(pixel) - color.red()) < 8 && qAbs(qGreen(pixel) - color.green()) < 8
        && qAbs(qBlue(pixel) - color.blue()) < 8;
}

// True when the cache holds the picture at `path` and its centre is `color`.
bool shows(AvatarCache& cache, const QString& path, int pixelSize, const QColor& color)
{
    const AvatarCache::Lookup lookup = cache.lookup(path, pixelSize);
    return lookup.state == AvatarCache::State::Ready && near(lookup.image.pixel(pixelSize / 2, pixelSize / 2), color);
}

const QDateTime firstWrite = QDateTime(QDate(2024, 1, 1), QTime(10, 0), Qt::UTC);
} // namespace

class TestAvatarCache final : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(m_dir.isValid()); }

    void decodesWidePictureToCentredSquareOfRequestedSize()
    {
        const QString path = m_dir.filePath(u"wide.png"_s);
        writePicture(path, bands(400, 200), firstWrite);
        AvatarCache cache;
        // The lookup never blocks on the decode.
        QCOMPARE(cache.lookup(path, 40).state, AvatarCache::State::Pending);
        const QImage image = decoded(cache, path, 40);
        QCOMPARE(image.size(), QSize(40, 40));
        // Filling the square keeps the middle half of the width: only green remains, at both edges.
        QVERIFY(near(image.pixel(1, 20), Qt::green));
        QVERIFY(near(image.pixel(38, 20), Qt::green));

        const QImage larger = decoded(cache, path, 80);
        QCOMPARE(larger.size(), QSize(80, 80));
    }

    void rewrittenFileIsDecodedAgain()
    {
        const QString path = m_dir.filePath(u"face.png"_s);
        writePicture(path, filled(Qt::red), firstWrite);
        AvatarCache cache;
        QVERIFY(near(decoded(cache, path, 32).pixel(16, 16), Qt::red));
        QCOMPARE(cache.lookup(path, 32).state, AvatarCache::State::Ready);

        // The watcher tells of the rewrite; the new picture is announced.
        QSignalSpy ready(&cache, &AvatarCache::imageReady);
        writePicture(path, filled(Qt::blue), firstWrite.addSecs(60));
        QTRY_VERIFY(shows(cache, path, 32, Qt::blue));
        QVERIFY(!ready.isEmpty());
    }

    void lookupsOfAKnownFileReadNothingFromTheDisk()
    {
        const QString path = m_dir.filePath(u"gone.png"_s);
        writePicture(path, filled(Qt::red), firstWrite);
        AvatarCache cache;
        QVERIFY(near(decoded(cache, path, 32).pixel(16, 16), Qt::red));

        // Painting does not look at the file: the removal is seen when the watcher reports it.
        QVERIFY(QFile::remove(path));
        QVERIFY(shows(cache, path, 32, Qt::red));
        QTRY_COMPARE(cache.lookup(path, 32).state, AvatarCache::State::Unavailable);
    }

    void missingFileIsReportedOnceAndNotDecoded()
    {
        const QString path = m_dir.filePath(u"nobody.png"_s);
        AvatarCache cache;
        QSignalSpy unavailable(&cache, &AvatarCache::imageUnavailable);
        QSignalSpy ready(&cache, &AvatarCache::imageReady);
        // Whether the file exists is read on the worker, not by the lookup.
        QCOMPARE(cache.lookup(path, 40).state, AvatarCache::State::Pending);
        QTRY_COMPARE(unavailable.count(), 1);
        for (int i = 0; i < 50; ++i)
            QCOMPARE(cache.lookup(path, 40).state, AvatarCache::State::Unavailable);
        QCOMPARE(unavailable.at(0).at(0).toString(), path);
        QCoreApplication::processEvents();
        QCOMPARE(unavailable.count(), 1);
        QCOMPARE(ready.count(), 0);

        // The file appears later: the folder's watcher picks it up.
        writePicture(path, filled(Qt::green), firstWrite);
        QTRY_VERIFY(shows(cache, path, 40, Qt::green));
    }

    void undecodableFileIsNotRetriedUntilItChanges()
    {
        const QString path = m_dir.filePath(u"broken.png"_s);
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("\x89PNG\r\n\x1a\n not really a picture");
        }
        AvatarCache cache;
        QSignalSpy unavailable(&cache, &AvatarCache::imageUnavailable);
        QCOMPARE(cache.lookup(path, 40).state, AvatarCache::State::Pending);
        QVERIFY(unavailable.wait(TestWait::timeoutMs));
        for (int i = 0; i < 20; ++i)
            QCOMPARE(cache.lookup(path, 40).state, AvatarCache::State::Unavailable);
        QCoreApplication::processEvents();
        QCOMPARE(unavailable.count(), 1);

        writePicture(path, filled(Qt::red), firstWrite.addSecs(120));
        QTRY_VERIFY(shows(cache, path, 40, Qt::red));
    }

    void emptyPathIsUnavailableWithoutReport()
    {
        AvatarCache cache;
        QSignalSpy unavailable(&cache, &AvatarCache::imageUnavailable);
        QCOMPARE(cache.lookup(QString(), 40).state, AvatarCache::State::Unavailable);
        QCoreApplication::processEvents();
        QCOMPARE(unavailable.count(), 0);
    }

    void leastRecentlyUsedPictureIsDroppedOverBudget()
    {
        const QString first = m_dir.filePath(u"first.png"_s);
        const QString second = m_dir.filePath(u"second.png"_s);
        writePicture(first, filled(Qt::red), firstWrite);
        writePicture(second, filled(Qt::blue), firstWrite);
        AvatarCache cache;
        // Room for one 40 x 40 picture of 4 bytes a pixel.
        cache.setByteBudget(40 * 40 * 4);
        QVERIFY(!decoded(cache, first, 40).isNull());
        QVERIFY(!decoded(cache, second, 40).isNull());
        QCOMPARE(cache.lookup(second, 40).state, AvatarCache::State::Ready);
        QCOMPARE(cache.lookup(first, 40).state, AvatarCache::State::Pending);
    }

private:
    QTemporaryDir m_dir;
};

PAVONET_TEST_CLASS(TestAvatarCache)
} // namespace TestAvatarCacheFile
#include "TestAvatarCache.moc"
