#include "base/AppPaths.h"

#include "TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <QtTest>

class TestAppPaths final : public QObject
{
    Q_OBJECT

private slots:
    void pathsFromOutsideMustLeadIntoTheDataFolder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("resolved");

        QTest::newRow("inside") << "inside"
                                << "media/a.jpg";
        QTest::newRow("inside, not written yet") << "not yet"
                                                 << "media/new/b.jpg";
        QTest::newRow("dots that stay inside") << "dots inside"
                                               << "media/a.jpg";
        QTest::newRow("dots that climb out") << "dots out"
                                             << "";
        QTest::newRow("dots after a folder that does not exist") << "dots after missing"
                                                                 << "";
        QTest::newRow("link to a folder outside") << "link out"
                                                  << "";
        QTest::newRow("link to a file outside") << "file link out"
                                                << "";
        QTest::newRow("link that stays inside") << "link inside"
                                                << "media/a.jpg";
        QTest::newRow("link that points nowhere") << "dangling link"
                                                  << "";
        QTest::newRow("a folder beside it with the same start") << "sibling"
                                                                << "";
        QTest::newRow("the data folder itself") << "folder"
                                                << "";
        QTest::newRow("relative") << "relative"
                                  << "";
        QTest::newRow("empty") << "empty"
                               << "";
        QTest::newRow("control character") << "control"
                                           << "";
    }

    void pathsFromOutsideMustLeadIntoTheDataFolder()
    {
        QFETCH(QString, kind);
        QFETCH(QString, resolved);
        const QString data = AppPaths::dataFolder();
        const QString root = QFileInfo(data).canonicalFilePath();
        QTemporaryDir outside;
        QVERIFY(QDir(data).mkpath(QStringLiteral("media")));
        QFile file(data + QStringLiteral("/media/a.jpg"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QFile(outside.filePath(QStringLiteral("secret.png"))).open(QIODevice::WriteOnly);
        bool linked = true;
        const auto link = [&](const QString& target, const QString& name) {
            const QString at = data + QStringLiteral("/media/") + name;
            QFile::remove(at);
            linked = QFile::link(target, at) && linked;
            return at;
        };
        const QHash<QString, QString> paths {
            { QStringLiteral("inside"), data + QStringLiteral("/media/a.jpg") },
            { QStringLiteral("not yet"), data + QStringLiteral("/media/new/b.jpg") },
            { QStringLiteral("dots inside"), data + QStringLiteral("/media/../media/./a.jpg") },
            { QStringLiteral("dots out"), data + QStringLiteral("/media/../../../outside/secret.png") },
            { QStringLiteral("dots after missing"), data + QStringLiteral("/media/missing/../a.jpg") },
            { QStringLiteral("link out"), link(outside.path(), QStringLiteral("out")) + QStringLiteral("/secret.png") },
            { QStringLiteral("file link out"),
              link(outside.filePath(QStringLiteral("secret.png")), QStringLiteral("secret.png")) },
            { QStringLiteral("link inside"), link(data + QStringLiteral("/media/a.jpg"), QStringLiteral("alias.jpg")) },
            { QStringLiteral("dangling link"),
              link(outside.filePath(QStringLiteral("gone.png")), QStringLiteral("gone.png")) },
            { QStringLiteral("sibling"), data + QStringLiteral("-other/a.jpg") },
            { QStringLiteral("folder"), data },
            { QStringLiteral("relative"), QStringLiteral("media/a.jpg") },
            { QStringLiteral("empty"), QString() },
            { QStringLiteral("control"), data + QStringLiteral("/media/a\nb.jpg") },
        };
        QVERIFY(linked);

        const std::optional<QString> inside = AppPaths::insideDataFolder(paths.value(kind));
        QCOMPARE(inside.value_or(QString()), resolved.isEmpty() ? QString() : root + QLatin1Char('/') + resolved);
    }
};

PAVONET_TEST_CLASS(TestAppPaths)
#include "TestAppPaths.moc"
