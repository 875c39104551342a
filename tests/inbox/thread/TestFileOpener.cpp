#include "TestRegistry.h"
#include "doubles/RecordingFileOpener.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QtTest>

namespace {
bool writeFile(const QString& path, const QByteArray& content, bool executable = false)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(content);
    file.close();
    QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (executable)
        permissions |= QFileDevice::ExeOwner;
    return file.setPermissions(permissions);
}
} // namespace

class TestFileOpener final : public QObject
{
    Q_OBJECT

private slots:
    void opensDocumentsButNeverRunsPrograms_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("executable");
        QTest::addColumn<bool>("opened");

        QByteArray elf;
        {
            QFile program(QStringLiteral("/bin/true"));
            QVERIFY(program.open(QIODevice::ReadOnly));
            elf = program.readAll();
        }
        QTest::newRow("PDF") << "report.pdf" << QByteArray("%PDF-1.4\n1 0 obj\n<<>>\nendobj\n%%EOF\n") << false << true;
        QTest::newRow("plain text") << "notes.txt" << QByteArray("see you at ten\n") << false << true;
        QTest::newRow("JSON data") << "export.json" << QByteArray("{\"a\": 1}\n") << false << true;
        QTest::newRow("program named as a picture") << "photo.jpg" << elf << false << false;
        QTest::newRow("program named as a document") << "invoice" << elf << false << false;
        QTest::newRow("shell script named as text")
            << "readme.txt" << QByteArray("#!/bin/sh\necho gone\n") << false << false;
        QTest::newRow("shell script by name") << "install.sh" << QByteArray("echo gone\n") << false << false;
        QTest::newRow("python script by name") << "tool.py" << QByteArray("print('x')\n") << false << false;
        QTest::newRow("launcher named as a PDF")
            << "invoice.pdf" << QByteArray("[Desktop Entry]\nType=Application\nExec=sh -c 'echo gone'\n") << false
            << false;
        QTest::newRow("launcher by name") << "open-me.desktop" << QByteArray("hello\n") << false << false;
        QTest::newRow("Windows program") << "setup.exe" << QByteArray("MZ\x90\x00\x03", 5) << false << false;
        QTest::newRow("Java archive") << "game.jar" << QByteArray("PK\x03\x04", 4) << false << false;
        QTest::newRow("PDF with an executable bit")
            << "report2.pdf" << QByteArray("%PDF-1.4\n%%EOF\n") << true << false;
    }

    void opensDocumentsButNeverRunsPrograms()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(bool, executable);
        QFETCH(bool, opened);
        QTemporaryDir dir(RecordingFileOpener::receivedFolderTemplate());
        const QString path = dir.filePath(name);
        QVERIFY(writeFile(path, content, executable));

        RecordingFileOpener opener;
        const std::optional<QString> refusal = opener.open(path);
        QCOMPARE(!refusal.has_value(), opened);
        QCOMPARE(opener.launched(), opened ? QStringList { QFileInfo(path).canonicalFilePath() } : QStringList());
        QCOMPARE(FileOpener::refusal(path).has_value(), !opened);
    }

    void checksWhatALinkPointsTo()
    {
        QTemporaryDir dir(RecordingFileOpener::receivedFolderTemplate());
        const QString script = dir.filePath(QStringLiteral("payload.sh"));
        QVERIFY(writeFile(script, "#!/bin/sh\necho gone\n"));
        const QString document = dir.filePath(QStringLiteral("real.pdf"));
        QVERIFY(writeFile(document, "%PDF-1.4\n%%EOF\n"));
        QVERIFY(QFile::link(script, dir.filePath(QStringLiteral("harmless.pdf"))));
        QVERIFY(QFile::link(document, dir.filePath(QStringLiteral("shortcut.pdf"))));

        RecordingFileOpener opener;
        QVERIFY(opener.open(dir.filePath(QStringLiteral("harmless.pdf"))).has_value());
        QVERIFY(!opener.open(dir.filePath(QStringLiteral("shortcut.pdf"))).has_value());
        // The file handed on is the one that was checked.
        QCOMPARE(opener.launched(), QStringList { QFileInfo(document).canonicalFilePath() });
    }

    void refusesWhatIsNotAFile()
    {
        QTemporaryDir dir(RecordingFileOpener::receivedFolderTemplate());
        RecordingFileOpener opener;
        QVERIFY(opener.open(dir.filePath(QStringLiteral("gone.pdf"))).has_value());
        QVERIFY(opener.open(dir.path()).has_value());
        QVERIFY(opener.launched().isEmpty());
    }

    void opensOnlyFilesInsideTheDataFolder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("opened");

        QTest::newRow("inside") << "inside" << true;
        QTest::newRow("dots that stay inside") << "dots inside" << true;
        QTest::newRow("dots that climb out") << "dots out" << false;
        QTest::newRow("link pointing out") << "link out" << false;
        QTest::newRow("outside") << "outside" << false;
        QTest::newRow("relative") << "relative" << false;
        QTest::newRow("empty") << "empty" << false;
    }

    void opensOnlyFilesInsideTheDataFolder()
    {
        QFETCH(QString, kind);
        QFETCH(bool, opened);
        // A path stored by an older run, or by an engine that wrote the row itself.
        QTemporaryDir inside(RecordingFileOpener::receivedFolderTemplate());
        QTemporaryDir outside;
        const QByteArray pdf("%PDF-1.4\n%%EOF\n");
        QVERIFY(writeFile(inside.filePath(QStringLiteral("report.pdf")), pdf));
        QVERIFY(writeFile(outside.filePath(QStringLiteral("report.pdf")), pdf));
        QVERIFY(QDir(inside.path()).mkdir(QStringLiteral("sub")));
        QVERIFY(
            QFile::link(outside.filePath(QStringLiteral("report.pdf")), inside.filePath(QStringLiteral("out.pdf"))));
        const QHash<QString, QString> paths {
            { QStringLiteral("inside"), inside.filePath(QStringLiteral("report.pdf")) },
            { QStringLiteral("dots inside"), inside.filePath(QStringLiteral("sub/../report.pdf")) },
            { QStringLiteral("dots out"),
              inside.path() + QLatin1Char('/')
                  + QDir(inside.path()).relativeFilePath(outside.filePath(QStringLiteral("report.pdf"))) },
            { QStringLiteral("link out"), inside.filePath(QStringLiteral("out.pdf")) },
            { QStringLiteral("outside"), outside.filePath(QStringLiteral("report.pdf")) },
            { QStringLiteral("relative"), QStringLiteral("report.pdf") },
            { QStringLiteral("empty"), QString() },
        };
        const QString path = paths.value(kind);

        RecordingFileOpener opener;
        QCOMPARE(!opener.open(path).has_value(), opened);
        QCOMPARE(opener.launched(),
                 opened ? QStringList { QFileInfo(inside.filePath(QStringLiteral("report.pdf"))).canonicalFilePath() }
                        : QStringList());
    }
};

PAVONET_TEST_CLASS(TestFileOpener)
#include "TestFileOpener.moc"
