#include "base/PrivateFiles.h"

#include "TestRegistry.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {
// The permission bits of a path, as `ls -l` shows them in octal.
int modeOf(const QString& path)
{
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}
} // namespace

class TestPrivateFiles final : public QObject
{
    Q_OBJECT

private slots:
    void foldersWeCreateAreOwnerOnlyAndOthersKeepTheirMode()
    {
        QTemporaryDir root;
        const QString existing = root.filePath(QStringLiteral("shared"));
        QVERIFY(QDir().mkdir(existing));
        QVERIFY(QFile::setPermissions(existing,
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                          | QFileDevice::ReadOther | QFileDevice::ExeOther));

        QVERIFY(PrivateFiles::makeFolder(existing + QStringLiteral("/a/b")));
        QCOMPARE(modeOf(existing), 0705);
        QCOMPARE(modeOf(existing + QStringLiteral("/a")), 0700);
        QCOMPARE(modeOf(existing + QStringLiteral("/a/b")), 0700);
        QVERIFY(PrivateFiles::makeFolder(existing + QStringLiteral("/a/b")));

        // A file in the way is a failure, not a folder.
        QFile blocker(root.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("PrivateFiles.makeFolder: .*")));
        QVERIFY(!PrivateFiles::makeFolder(blocker.fileName() + QStringLiteral("/sub")));
    }

    void filesAreCreatedPrivateAndNeverThroughAnExistingName()
    {
        QTemporaryDir root;
        const QString path = root.filePath(QStringLiteral("notes"));
        QVERIFY(PrivateFiles::createFile(path));
        QCOMPARE(modeOf(path), 0600);

        // An existing file keeps its content; restricting it makes it private.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("kept");
        file.close();
        QVERIFY(file.setPermissions(file.permissions() | QFileDevice::ReadOther));
        QVERIFY(PrivateFiles::createFile(path));
        QVERIFY(PrivateFiles::restrictFile(path));
        QCOMPARE(modeOf(path), 0600);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("kept"));
        QVERIFY(PrivateFiles::restrictFile(root.filePath(QStringLiteral("missing"))));

        // A file private already is not touched: its change time tells the database's guard of any change.
        struct stat before
        {
        };
        struct stat after
        {
        };
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
        QVERIFY(PrivateFiles::restrictFile(path));
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
        QCOMPARE(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
        QCOMPARE(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
    }
};

PAVONET_TEST_CLASS(TestPrivateFiles)
#include "TestPrivateFiles.moc"
