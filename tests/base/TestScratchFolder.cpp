#include "base/ScratchFolder.h"

#include "TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
using namespace Qt::StringLiterals;

const QString prefix = u"pavonet-test-"_s;

bool writeFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("RIFF") == 4;
}
} // namespace

class TestScratchFolder final : public QObject
{
    Q_OBJECT

private slots:
    void folderIsPrivateAndGoesWithItsOwner()
    {
        QTemporaryDir base;
        QString path;
        {
            const ScratchFolder folder(base.path(), prefix);
            QVERIFY2(folder.isValid(), qPrintable(folder.errorString()));
            path = folder.path();
            QVERIFY(QFileInfo(path).fileName().startsWith(prefix));
            // Owner read, write and search only: QFile's bits of 0700, for owner and user alike.
            QCOMPARE(int(QFileInfo(path).permissions()), 0x7700);
            QVERIFY(writeFile(folder.filePath(u"audio.wav"_s)));
        }
        QVERIFY(!QFileInfo::exists(path));
    }

    void onlyFoldersNobodyHoldsAreRemovedAsStale()
    {
        QTemporaryDir base;
        // Left by a process that was killed: a folder of the pattern with a file in it, and no lock on it.
        const QString stale = base.filePath(prefix + u"Ab12Cd"_s);
        QVERIFY(QDir().mkpath(stale + u"/deeper"_s));
        QVERIFY(writeFile(stale + u"/deeper/audio.wav"_s));
        const auto held = std::make_unique<ScratchFolder>(base.path(), prefix);
        QVERIFY(held->isValid());
        QVERIFY(writeFile(held->filePath(u"answer.txt"_s)));
        // Not ours to touch: another name, and a link of the pattern that points at a folder with files.
        const QString other = base.filePath(u"pavonet-other-Ab12Cd"_s);
        QVERIFY(QDir().mkpath(other));
        QTemporaryDir target;
        QVERIFY(writeFile(target.filePath(u"keep.txt"_s)));
        const QString link = base.filePath(prefix + u"Link12"_s);
        QVERIFY(QFile::link(target.path(), link));

        QCOMPARE(ScratchFolder::removeStale(base.path(), prefix), 1);
        QVERIFY(!QFileInfo::exists(stale));
        QVERIFY(QFileInfo::exists(held->filePath(u"answer.txt"_s)));
        QVERIFY(QFileInfo::exists(other));
        QVERIFY(QFileInfo(link).isSymLink());
        QVERIFY(QFileInfo::exists(target.filePath(u"keep.txt"_s)));
    }
};

PAVONET_TEST_CLASS(TestScratchFolder)
#include "TestScratchFolder.moc"
